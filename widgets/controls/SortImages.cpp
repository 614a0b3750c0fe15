#include "widgets/controls/SortImages.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include "widgets/controls/ImageList.h"

namespace {

// Rows from the top, row 0 empty: first and last lit column of each row.
QPixmap Arrow(const int (&spans)[5][2])
{
    QImage image(9, 6, QImage::Format_ARGB32);
    image.fill(Qt::transparent); // only the arrow is opaque
    const QRgb shade = QApplication::palette().color(QPalette::Dark).rgba();
    for (int row = 1; row <= 5; ++row)
        for (int col = spans[row - 1][0]; col <= spans[row - 1][1]; ++col)
            image.setPixel(col, row, shade);
    return QPixmap::fromImage(image);
}

} // namespace

void LoadSortImages(TImageList *imageList)
{
    if (!imageList)
        return;
    static const int up[5][2] = {{4, 4}, {3, 5}, {2, 6}, {1, 7}, {0, 8}};
    static const int down[5][2] = {{0, 8}, {1, 7}, {2, 6}, {3, 5}, {4, 4}};
    imageList->SetSize(9, 6);
    imageList->Add(Arrow(up));
    imageList->Add(Arrow(down));
}
