#pragma once

// One computation for an employee across many calls. LoadMemDaysaway begins one right after it filled
// the leave table, inside the same read of the data file: every assignment, accrual start, policy with
// its bands and reason the employee's balances need is read there at once. The entry points below then
// answer from that reading and from one reading of the leave, with one engine for every reason, for as
// long as nothing is written on the connection and the employee asked about is the one loaded. Any
// other call computes afresh, as before. An engine error drops the computation. Throws
// db::EngineError when the lookups cannot be read (nothing is kept then).
void BeginAccrualComputation(int EmpID);
void EndAccrualComputation();
