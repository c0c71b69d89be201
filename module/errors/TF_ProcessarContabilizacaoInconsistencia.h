#pragma once

#include "module/reportui/TF_Single_Form5.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QString>

class QToolButton;

namespace ui {
class DataGrid;
}

// The accounting inconsistencies the server has recorded for the session,
// listed in a grid and printable. Created, shown and released by
// ProcessarContabilizacaoInconsistencia.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    // Opens Q_Inconsistencia (it is stored open), then runs FormCreate.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // Name of the current company and the period, for the report header.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    db::Query Q_Inconsistencia;
    db::DataSource DS_Inconsistencia{&Q_Inconsistencia};
    ui::DataGrid* cxGrid1 = nullptr;
    QToolButton* B_Imprime = nullptr;

    report::Pipeline Q_Relatorio{&DS_Inconsistencia, QStringLiteral("Q_Relatorio")};
    report::Report Relatorio;
    report::Label* pplbEmpresa = nullptr;
    report::Label* pplbPeriodo = nullptr;

    // Sends the report to the printer through the engine's print dialog.
    void B_ImprimeClick(QObject* sender);
    void RelatorioBeforePrint();

protected:
    void FormCreate() override;

private:
    void montaGrade();
    void montaRelatorio();
};

// What an error marked "CTB_ONLINE" leads to: the server records its pending
// inconsistencies, the window lists them when there are any, and the server
// clears them again, also when listing them fails. A failure of recording,
// listing or clearing leaves here (recording's: before anything else runs).
void ProcessarContabilizacaoInconsistencia();
