#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>

// A list of same-sized images that controls show by index (section images, tool glyphs). Controls that
// show it listen to Changed and drop it when it is destroyed.
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject *parent = nullptr) : QObject(parent) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // A new size empties the list, as images of another size no longer fit.
    void SetSize(int width, int height)
    {
        m_width = width;
        m_height = height;
        m_images.clear();
        emit Changed();
    }
    int Add(const QPixmap &image)
    {
        m_images.append(image);
        emit Changed();
        return m_images.size() - 1;
    }
    void Clear()
    {
        m_images.clear();
        emit Changed();
    }
    int Count() const { return m_images.size(); }
    QPixmap Image(int index) const { return index >= 0 && index < m_images.size() ? m_images.at(index) : QPixmap(); }

signals:
    void Changed();

private:
    int m_width = 16;
    int m_height = 16;
    QList<QPixmap> m_images;
};
