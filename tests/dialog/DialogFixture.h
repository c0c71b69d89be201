#pragma once

#include "module/invoices/TF_Relatorio_Nota_Entrada.h"
#include "platform/db/Session.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace report {
class Report;
}

// The module started over a small database whose connection has been handed
// over as the host does it, and one report dialog shown and active. Errors
// that reach the module's handler are recorded instead of shown.
class DialogTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    TF_Relatorio_Nota_Entrada& dialog() { return *m_dialog; }
    // Gives a field the focus the way a user would.
    void focus(QWidget* field);
    // The numbers stored under a key of the IN-list table, sorted.
    QList<qint64> chave(int key);
    // Sends Print to a recorder instead of the print dialog: every call keeps
    // what the layout's query held at that moment.
    struct Impressao {
        report::Report* layout = nullptr;
        QString inicial, final_;
        QStringList notas; // "number date" of each invoice listed, in order
    };
    QList<Impressao>& gravaImpressoes();

    QStringList errors;

private:
    db::Session::Handle m_handle = 0;
    std::unique_ptr<TF_Relatorio_Nota_Entrada> m_dialog;
    QList<Impressao> m_impressoes;
};
