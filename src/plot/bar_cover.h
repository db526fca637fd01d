#pragma once

#include <QRect>

#include <vector>

namespace plot {

// A vertical bar of pixels: rows [top, bottom) of the pixel columns [column, column + w),
// w the same for every bar of a picture.
struct PixelBar
{
    int column = 0;
    int top = 0;
    int bottom = 0;
};

// Rectangles that together cover exactly the pixels of the bars, each pixel once, in
// few rectangles and few rows: a raster engine fills a rectangle row by row at a cost
// per row, so where neighbouring bars overlap (a dense, noisy curve), one row of a wide
// rectangle stands for many rows of the bars. bars are in ascending column order, each
// at least one row tall; width >= 1. out is cleared first (and reused).
//
// Pixel columns whose bars form one run of rows are gathered in groups that share some
// row: the rows they share are one rectangle, and what stands above and below it is a
// histogram, cut into one rectangle per step. A column whose bars leave a hole is drawn
// run by run.
void coverBars(const std::vector<PixelBar> &bars, int width, std::vector<QRect> &out);

} // namespace plot
