#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

// A flat picture button: a raised edge while the mouse is over it, a sunken one while the left button
// is held on it, and a shaded sunken face while it is the current one of its column (the page shown).
// Given a focus policy it shows a focus frame, in black or white against whatever colour it stands on,
// and Space or Enter presses it.
class TFlatImage : public QWidget {
    Q_OBJECT
public:
    explicit TFlatImage(QWidget *parent = nullptr);

    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap &picture);
    QString StrValue() const { return m_strValue; }
    void SetStrValue(const QString &value) { m_strValue = value; }
    int TopMargin() const { return m_topMargin; }
    void SetTopMargin(int value);

    bool Current() const { return m_current; }
    void SetCurrent(bool current);
    bool Hovered() const { return m_hover; }
    bool Pressed() const { return m_pressed; }
    // Where the picture is painted.
    QRect PictureRect() const;

    std::function<void(TFlatImage *)> OnClick;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override { update(); QWidget::focusInEvent(event); }
    void focusOutEvent(QFocusEvent *event) override { update(); QWidget::focusOutEvent(event); }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Click();
    QColor Backdrop() const;

    QPixmap m_picture;
    QString m_strValue;
    int m_topMargin = 0;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_current = false;
};
