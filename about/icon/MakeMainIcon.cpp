// Draws the program's icon MAINICON, a camera lens seen from the front with a red
// blemish mark on its glass, and writes it as a 128 x 128 PNG with alpha.
// Build the target vistrel_make_icon and run: vistrel_make_icon about/MAINICON.png

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QImage icon(128, 128, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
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
