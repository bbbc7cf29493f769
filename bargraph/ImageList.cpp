/*
 * Keeps images in a vector whose positions are the indexes handed out, valid until Clear.
 */
#include "ImageList.h"

int TImageList::Add(const QImage &image)
{
    m_images.push_back(image);
    return static_cast<int>(m_images.size()) - 1;
}

int TImageList::Count() const
{
    return static_cast<int>(m_images.size());
}

bool TImageList::GetBitmap(int index, QImage &image) const
{
    if (index < 0 || index >= Count())
        return false;
    const QImage &held = m_images[static_cast<std::size_t>(index)];
    // Add accepts a null image and gives it an index; it is refused here instead.
    if (held.isNull())
        return false;
    image = held;
    return true;
}

void TImageList::Clear()
{
    m_images.clear();
}
