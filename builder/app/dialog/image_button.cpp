/*
 * Paints a button from one pixmap and lays the pressed, disabled and focus looks over it. SetFace
 * stores the image and asks for a repaint; paintEvent then reads it together with the button's
 * current state.
 */
#include "builder/app/dialog/image_button.h"

#include <QPainter>
#include <QPen>

namespace kv {

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void ImageButton::SetFace(const QPixmap& face)
{
    m_face = face;
    update();
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    QRect target = rect();
    if (isDown())
        target.translate(1, 1);
    // Until SetFace has supplied an image, only the state effects are drawn.
    if (!m_face.isNull())
        painter.drawPixmap(target, m_face);
    if (isDown())
        painter.fillRect(target, QColor(0, 0, 0, 40));
    if (!isEnabled())
        painter.fillRect(rect(), QColor(255, 255, 255, 128));
    if (hasFocus()) {
        QPen pen(Qt::white);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so 4 at
        // the right and bottom matches 3 at the left and top.
        painter.drawRect(target.adjusted(3, 3, -4, -4));
    }
}

} // namespace kv
