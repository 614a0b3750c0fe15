#include "widgets/controls/FlatImage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

TFlatImage::TFlatImage(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
}

void TFlatImage::SetPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void TFlatImage::SetTopMargin(int value)
{
    m_topMargin = value;
    update();
}

QRect TFlatImage::PictureRect() const
{
    if (m_picture.isNull())
        return QRect();
    const QSize size = m_picture.deviceIndependentSize().toSize();
    const int x = (width() - size.width()) / 2;
    const int y = m_topMargin != 0 ? m_topMargin : (height() - size.height()) / 2;
    return QRect(QPoint(x, y), size);
}

void TFlatImage::SetCurrent(bool current)
{
    if (m_current == current)
        return;
    m_current = current;
    update();
}

QColor TFlatImage::Backdrop() const
{
    // The colour the button stands on: the first of its parents that paints its background.
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    return palette().color(QPalette::Window);
}

void TFlatImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor backdrop = Backdrop();
    const bool darkBackdrop = backdrop.lightnessF() < 0.5;
    if (m_current)
        p.fillRect(rect(), darkBackdrop ? backdrop.darker(150) : backdrop.darker(115));
    if (!m_picture.isNull())
        p.drawPixmap(PictureRect().topLeft(), m_picture);
    if (hasFocus()) {
        // The style's focus frame takes the highlight colour, which is the colour of a page column: a
        // frame of the colour farthest from the backdrop shows on any.
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(darkBackdrop ? QColor(Qt::white) : QColor(Qt::black), 1, Qt::DotLine));
        for (int inset = 3; inset <= 4; ++inset)
            p.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
        p.restore();
    }
    if (!m_pressed && !m_hover && !m_current)
        return;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const bool sunken = m_pressed || (m_current && !m_hover);
    // sunken: dark top-left, light bottom-right; raised the other way round
    p.setPen(sunken ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(sunken ? light : dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void TFlatImage::Click()
{
    emit Clicked();
    if (OnClick)
        OnClick(this);
}

void TFlatImage::keyPressEvent(QKeyEvent *event)
{
    // A button that takes the focus is pressed by Space or Enter, as any push button is.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            Click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TFlatImage::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void TFlatImage::leaveEvent(QEvent *event)
{
    m_hover = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void TFlatImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void TFlatImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && rect().contains(event->position().toPoint()))
        Click();
}
