#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// The error window: the module's handler of unhandled errors once DBSync has
// installed Translate. One long-lived instance, F_Erro, created hidden at
// module start-up and shown modally for each error.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);
    ~TF_Erro() override;

    // Shows the server's readable message for the error, keeping the error's
    // own text as technical information. An error marked "CTB_ONLINE" goes to
    // the accounting-inconsistency flow instead, whose own failure leaves here.
    void Translate(QObject* sender, const std::exception& error);
    void SpeedButton1Click(QObject* sender);
    // Puts the shown message and the technical text on the clipboard.
    void Copiarinformaestcnicas1Click(QObject* sender);

    QLabel* Image1 = nullptr; // background
    QLabel* Image2 = nullptr; // icon
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    // The full text of the last error that took the ordinary path.
    QString sMensagemTecnica;

    // What the copy entry puts on the clipboard: the two headings, the memo's
    // text with CR LF line breaks and the technical text, each item followed
    // by CR LF.
    QString InformacoesTecnicas() const;

    // The text of an error as the user may read it.
    static QString messageOf(const std::exception& error);

private:
    // The server's readable message for a text; the text itself when the
    // statement fails (the connection may be the very thing that is gone).
    static QString MensagemLegivel(const QString& mensagem);
};
