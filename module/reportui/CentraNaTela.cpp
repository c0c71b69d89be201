#include "module/reportui/CentraNaTela.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace notas {

void CentraNaTela(QWidget* janela)
{
    QScreen* tela = janela->screen();
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    if (!tela)
        return;
    // The frame as well, once the window system has told its size.
    const QRect area = tela->availableGeometry();
    QRect moldura = janela->frameGeometry();
    moldura.moveCenter(area.center());
    // Larger than the screen: the title bar and the left edge stay in sight.
    janela->move(std::max(moldura.left(), area.left()), std::max(moldura.top(), area.top()));
}

} // namespace notas
