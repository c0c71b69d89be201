/*
 * Gives the user a small main window whose menus drive the module: one action hands the connection
 * over, two open the report. Each call into the module goes through runCaught, so an exception
 * ends in showFailure and does not escape into Qt's event loop. The window holds references to the
 * session and the library, and both must outlive it.
 */
#include "host/HostWindow.h"

#include "host/HostCheck.h"
#include "host/HostSession.h"
#include "host/ModuleLibrary.h"

#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <cstdio>

HostWindow::HostWindow(HostSession& session, ModuleLibrary& library, int language, QWidget* parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_library(library)
    , m_language(language)
{
    setWindowTitle(QStringLiteral("VELDORIA"));
    resize(640, 400);

    QMenu* arquivo = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    QAction* sincronizar = arquivo->addAction(QStringLiteral("&Entregar a conexão ao módulo"));
    // The result can be dropped, because handOver has already shown any failure.
    connect(sincronizar, &QAction::triggered, this, [this] { handOver(); });
    arquivo->addSeparator();
    QAction* sair = arquivo->addAction(QStringLiteral("&Sair"));
    // With Qt's default settings, closing the last window also ends the event loop.
    connect(sair, &QAction::triggered, this, &QWidget::close);

    QMenu* relatorios = menuBar()->addMenu(QStringLiteral("Relatórios"));
    QAction* modal = relatorios->addAction(QStringLiteral("Notas Entrada"));
    connect(modal, &QAction::triggered, this, [this] { report(true); });
    QAction* naoModal = relatorios->addAction(QStringLiteral("Notas Entrada (não modal)"));
    connect(naoModal, &QAction::triggered, this, [this] { report(false); });

    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignCenter);
    // All three values go in with one call to arg, so a "%1" inside a path is not taken for a
    // placeholder.
    m_status->setText(QStringLiteral("Banco de dados: %1\nUsuário: %2\nMódulo: %3")
                          .arg(m_session.databaseFolder(), m_session.userName(), m_library.fileName()));
    setCentralWidget(m_status);
}

// The rows are written first because the module reads them during DBSync. If writing them fails,
// DBSync is not called.
bool HostWindow::handOver()
{
    QString failure;
    const bool ok = runCaught([this] {
        m_session.writeSessionRows(m_language);
        m_library.DBSync(m_session.handle());
    }, failure);
    if (!ok)
        showFailure(QStringLiteral("DBSync"), failure);
    return ok;
}

void HostWindow::report(bool modal)
{
    QString failure;
    if (!runCaught([this, modal] { m_library.executa_rel_nota_entrada(modal); }, failure))
        showFailure(QStringLiteral("executa_rel_nota_entrada"), failure);
}

// The text goes to standard error first, since the message box blocks until it is dismissed.
void HostWindow::showFailure(const QString& what, const QString& failure)
{
    std::fprintf(stderr, "veldoria-host: %s: %s\n", what.toUtf8().constData(), failure.toUtf8().constData());
    QMessageBox::critical(this, windowTitle(), QStringLiteral("%1: %2").arg(what, failure));
}
