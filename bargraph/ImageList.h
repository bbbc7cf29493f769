#pragma once
#include <QImage>
#include <vector>

// Pictures kept by index, such as the gradient strips the bars are painted
// with. A plain value type; a graph only refers to one and never owns it.
class TImageList {
public:
    // Appends a picture and returns its index.
    int Add(const QImage &image);

    int Count() const;

    // Copies picture `index` into `image`. False, leaving `image` alone, when
    // the index is out of range or the picture held there is empty.
    bool GetBitmap(int index, QImage &image) const;

    void Clear();

private:
    std::vector<QImage> m_images;
};
