#include "widgets/controls/FlatImage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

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

void TFlatImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawPixmap(PictureRect().topLeft(), m_picture);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    if (!m_pressed && !m_hover)
        return;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // sunken: dark top-left, light bottom-right; raised the other way round
    p.setPen(m_pressed ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(m_pressed ? light : dark);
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
