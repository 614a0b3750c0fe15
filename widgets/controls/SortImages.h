#pragma once

class TImageList;

// Draws the two sort arrows (index 0 up, index 1 down), 9 x 6 pixels each, into the list.
void LoadSortImages(TImageList *imageList);
