// Draws the program's icon MAINICON, a camera lens seen from the front with a red
// blemish mark on its glass, and writes it as a PNG with alpha, 128 x 128 unless another
// size is given (the desktop's icon theme takes it at several sizes).
// Build the target vistrel_make_icon and run: vistrel_make_icon about/MAINICON.png
// and, for the icon theme, packaging/make-icons.sh.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int size = argc == 3 ? std::atoi(argv[2]) : 128;
    if ((argc != 2 && argc != 3) || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE 16..1024]\n", argv[0]);
        return 2;
    }
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing below is laid out on 128 x 128.
    p.scale(size / 128.0, size / 128.0);
    const QPointF centre(64, 64);

    // Barrel: a dark metal ring with a lighter rim.
    QRadialGradient barrel(centre, 62);
    barrel.setColorAt(0.80, QColor(70, 74, 82));
    barrel.setColorAt(0.93, QColor(120, 126, 136));
    barrel.setColorAt(1.00, QColor(40, 42, 48));
    p.setPen(Qt::NoPen);
    p.setBrush(barrel);
    p.drawEllipse(centre, 62, 62);

    // Inner black ring that holds the glass.
    p.setBrush(QColor(18, 18, 22));
    p.drawEllipse(centre, 48, 48);

    // Glass: deep blue with a violet coating tint towards the edge.
    QRadialGradient glass(QPointF(56, 54), 46);
    glass.setColorAt(0.0, QColor(90, 150, 220));
    glass.setColorAt(0.55, QColor(30, 70, 150));
    glass.setColorAt(0.90, QColor(40, 20, 90));
    glass.setColorAt(1.0, QColor(10, 10, 30));
    p.setBrush(glass);
    p.drawEllipse(centre, 42, 42);

    // Reflections.
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(48, 44), 11, 7);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(80, 84), 6, 4);

    // The blemish mark: a red spot with a ring, as the inspection paints it.
    p.setBrush(QColor(255, 0, 0, 200));
    p.drawEllipse(QPointF(80, 56), 8, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 40, 40), 3));
    p.drawEllipse(QPointF(80, 56), 14, 14);
    p.end();

    if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
