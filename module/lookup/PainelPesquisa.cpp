/*
 * Builds the search panel and turns its state into a condition line. monta creates the widgets but
 * leaves the field box empty, so preencheCampos must run before condicao can name a column. The
 * returned value only points to the widgets: they belong to janela through Qt's parent chain and
 * go away with it.
 */
#include "module/lookup/PainelPesquisa.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

PainelPesquisa PainelPesquisa::monta(QWidget* janela, const QStringList& listaOperadores)
{
    PainelPesquisa p;
    p.painel = new QFrame(janela);
    p.painel->setObjectName(QStringLiteral("Panel1"));
    p.painel->setFrameShape(QFrame::StyledPanel);
    auto* linhas = new QVBoxLayout(p.painel);
    linhas->setContentsMargins(6, 4, 6, 4);
    linhas->setSpacing(2);
    auto* busca = new QHBoxLayout;
    p.linha = new QHBoxLayout;
    linhas->addLayout(busca);
    linhas->addLayout(p.linha);

    // Never narrower than their longest item: the word box gives way instead.
    p.campos = new QComboBox(p.painel);
    p.campos->setObjectName(QStringLiteral("ComboBox1"));
    p.campos->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    p.campos->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    busca->addWidget(p.campos);
    p.operadores = new QComboBox(p.painel);
    p.operadores->setObjectName(QStringLiteral("ComboBox2"));
    // font() hands out a copy, so the bold version has to be set back. Bold is set on this box
    // alone.
    QFont negrito = p.operadores->font();
    negrito.setBold(true);
    p.operadores->setFont(negrito);
    p.operadores->addItems(listaOperadores);
    p.operadores->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    p.operadores->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    busca->addWidget(p.operadores);

    p.palavra = new QLineEdit(p.painel);
    p.palavra->setObjectName(QStringLiteral("Word_Search"));
    p.palavra->setMinimumWidth(palavraMinima);
    // The stretch of 1 gives the word box all the width the two fixed boxes leave.
    busca->addWidget(p.palavra, 1);

    p.maiusculas = new QRadioButton(QStringLiteral("&Maiúsculas"), p.painel);
    p.maiusculas->setObjectName(QStringLiteral("RadioMaiuscula"));
    p.minusculas = new QRadioButton(QStringLiteral("Mi&núsculas"), p.painel);
    p.minusculas->setObjectName(QStringLiteral("RadioMinuscula"));
    p.identico = new QRadioButton(QStringLiteral("&Idêntico"), p.painel);
    p.identico->setObjectName(QStringLiteral("RadioIdentico"));
    // Buttons with one parent exclude each other, so checking one here means that some case choice
    // is set from the start.
    p.maiusculas->setChecked(true);
    for (QRadioButton* r : {p.maiusculas, p.minusculas, p.identico})
        p.linha->addWidget(r);
    return p;
}

void PainelPesquisa::preencheCampos(const QStringList& nomes) const
{
    // Cleared first, so that filling again does not repeat names. Each name is stored as the
    // item's data too, which is where condicao reads the column.
    campos->clear();
    for (const QString& nome : nomes)
        campos->addItem(nome, nome);
}

CasoPesquisa PainelPesquisa::caso() const
{
    if (minusculas->isChecked())
        return CasoPesquisa::Minusculas;
    if (identico->isChecked())
        return CasoPesquisa::Identico;
    // Upper case is also the answer when no button is checked.
    return CasoPesquisa::Maiusculas;
}

QString PainelPesquisa::condicao(const QStringList& listaOperadores) const
{
    // The operator is taken by position, not by the text shown, so listaOperadores must follow the
    // order of the list given to monta. value() yields an empty string for an index outside the
    // list, such as the -1 of an empty box.
    return CondicaoPesquisa(campos->currentData().toString(), listaOperadores.value(operadores->currentIndex()),
                            palavra->text(), caso());
}
