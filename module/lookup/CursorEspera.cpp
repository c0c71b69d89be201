/*
 * Pushes one wait cursor and pops it once; m_ativo keeps the destructor from popping again after
 * an early restaura().
 */
#include "module/lookup/CursorEspera.h"

#include <QCursor>
#include <QGuiApplication>

CursorEspera::CursorEspera()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_ativo = true;
}

CursorEspera::~CursorEspera()
{
    restaura();
}

void CursorEspera::restaura()
{
    if (m_ativo) {
        m_ativo = false;
        QGuiApplication::restoreOverrideCursor();
    }
}
