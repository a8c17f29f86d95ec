#pragma once
// Drawing at the window's own pixels. The screen is laid out in canvas units and shown through a
// scaled view; what must stay crisp or seamless (edges of boxes, strips, pictures) is put on whole
// device pixels, and what is costly to draw is drawn once per size and then only copied.
#include <QImage>
#include <QRect>
#include <QTransform>

#include "ui/Style.h"

class QPainter;
class QWidget;

namespace nookery {

// Device pixels per canvas unit where the widget is shown: the largest view of the scene holding
// the screen, times its device pixel ratio; the widget's own ratio when it is in no scene.
double shown_scale(const QWidget* widget);

// The rectangle moved to whole device pixels: in the painter's coordinates, the nearest
// rectangle whose edges fall on pixel boundaries of the device (two rectangles that share an edge
// share it in pixels too); pixels gets its size in device pixels. Drawing through the painter's
// own transform keeps the clipping that the toolkit sets for each widget.
QRectF snap_to_pixels(const QTransform& to_device, const QRectF& rect, QSize* pixels = nullptr);

// The painter maps straight to the device, with no rotation or shear, so snapping applies.
bool maps_straight(const QTransform& to_device);

// A box of the game's style filling the area, its edges on whole device pixels and its border
// never thinner than one pixel of the window. Boxes of one style and size look alike (every tile
// of a shelf, every column, every button of a row): each is drawn once and then copied.
void paint_box(QPainter& painter, const QRectF& area, const BoxStyle& style);

// Draws the image unscaled with its top left corner at a device pixel, in bands of rows few enough
// that the raster engine does not hand each draw to worker threads: for the small and mid-sized
// pictures of a screen (tiles, columns, bins), waking those threads and waiting for them costs more
// than the copy. Large draws are handed out as the engine does.
void draw_image_at_pixel(QPainter& painter, QPoint device_top_left, const QImage& image);

// A box of the style at that size in device pixels, drawn whole; and the same box put together
// from the corners, edges and middle of the smallest box of its style, which is how boxes are
// made for copying (drawing a rounded box whole costs far more than copying pixels, and the
// first frame of a screen needs dozens of sizes of them).
QImage box_drawn_whole(const BoxStyle& style, QSize pixels, double scale);
QImage box_from_corners(const BoxStyle& style, QSize pixels, double scale);

}  // namespace nookery
