#pragma once

class QWidget;

namespace notas {

// Places a window in the middle of the usable area of its screen (the screen
// of its owner, else the primary one), keeping its size; one larger than that
// area starts at its top or left edge.
void CentraNaTela(QWidget* janela);

} // namespace notas
