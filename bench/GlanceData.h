#pragma once

#include "core/DateLib.h"

class TDaysawayDataMod;

// An office for the month at a glance: eight reasons in their colours, ten departments, `employees`
// employees with made-up names, and for each employee two days of leave in every month of `year` (one of
// them always in `month`, so that month is busy throughout), plus two company-wide days in `month`.
// Seeded: every run gets the same rows. Returns the number of entries in `month`.
int BuildGlanceOffice(TDaysawayDataMod &dm, int employees, int year, int month);
