#pragma once
// A push button that shows only its face image, scaled to the button, the
// way the dialog's bitmap buttons look: no frame of its own, a pressed face
// drawn one pixel down and right, a dotted rectangle when it has the focus.

#include <QAbstractButton>
#include <QPixmap>

namespace kv {

class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    void SetFace(const QPixmap& face);
    const QPixmap& Face() const { return m_face; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_face;
};

} // namespace kv
