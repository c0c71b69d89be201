/*
 * Shows an error to the user in a small frameless window and offers its technical text for
 * copying. Translate is the entry point: it drops silent aborts, sends errors marked "CTB_ONLINE"
 * to the accounting flow, and for the rest masks passwords, asks the server for a readable message
 * and runs the window modally. The masked original stays in sMensagemTecnica, from which, together
 * with the memo, the copy entry builds its text. The texts themselves come from mensagem_erro,
 * which needs no window.
 */
#include "module/errors/TF_Erro.h"

#include "module/errors/MensagemErro.h"
#include "module/errors/TF_ProcessarContabilizacaoInconsistencia.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/core/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace {

const QColor kNavy(0, 0, 128);

// The window's background: white, a soft band down the left side and a thin
// frame, since the window has no border of its own.
QPixmap fundo(const QSize& tamanho)
{
    QPixmap pixmap(tamanho);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    // The gradient reaches white at x = 150, exactly where the filled strip ends, so the band
    // fades into the background without a visible edge.
    QLinearGradient faixa(0, 0, 150, 0);
    faixa.setColorAt(0.0, QColor(214, 224, 240));
    faixa.setColorAt(1.0, Qt::white);
    p.fillRect(QRect(0, 0, 150, tamanho.height()), faixa);
    p.fillRect(QRect(0, 0, tamanho.width(), 4), kNavy);
    p.setPen(QPen(QColor(120, 140, 180), 1));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, hence the -1:
    // for a width of 479 the right edge falls on column 478, the last one. Drawn last, it stays on
    // top of the band and the strip.
    p.drawRect(QRect(0, 0, tamanho.width() - 1, tamanho.height() - 1));
    return pixmap;
}

// The icon: a red disc with a white exclamation mark, transparent around it.
QPixmap icone(const QSize& tamanho)
{
    QPixmap pixmap(tamanho);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 6 pixels taken off leave room for the outline. At 53 x 57 the disc is 47 wide and starts
    // at (3, 5); the bar is 6.58 wide and runs from 18% to 60% of the disc's height, and the dot
    // is centred at 78%, which leaves a red gap between them.
    const double d = std::min(tamanho.width(), tamanho.height()) - 6.0;
    const QRectF disco((tamanho.width() - d) / 2.0, (tamanho.height() - d) / 2.0, d, d);
    QLinearGradient cor(disco.topLeft(), disco.bottomRight());
    cor.setColorAt(0.0, QColor(232, 80, 64));
    cor.setColorAt(1.0, QColor(160, 24, 24));
    p.setPen(QPen(QColor(120, 16, 16), 1.5));
    p.setBrush(cor);
    p.drawEllipse(disco);
    const QPointF c = disco.center();
    const double w = d * 0.14;
    QPainterPath barra;
    barra.addRoundedRect(QRectF(c.x() - w / 2, disco.top() + d * 0.18, w, d * 0.42), w / 2, w / 2);
    p.fillPath(barra, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(c.x(), disco.top() + d * 0.78), w * 0.62, w * 0.62);
    return pixmap;
}

} // namespace

TF_Erro::TF_Erro(QWidget* owner) : QDialog(owner)
{
    // Follows the module's language wherever it is parented.
    ui::LanguageDispatcher::markModuleWindow(this);
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    // No border and no caption bar: the caption is never shown.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Must come before the background is made, since fundo paints a pixmap of the window's current
    // size.
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    QFont fonte = font();
    fonte.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    fonte.setPointSize(8);
    setFont(fonte);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setPixmap(fundo(size()));
    // Keeps the background beneath the other child widgets, which would otherwise depend on their
    // order of creation.
    Image1->lower();

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(icone(Image2->size()));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette memo = Memo1->palette();
    memo.setColor(QPalette::Text, kNavy);
    memo.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memo);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setFlat(true);
    // A speed button never takes the focus nor acts as the default button.
    SpeedButton1->setAutoDefault(false);
    // Inside a QDialog push buttons become auto-default on their own, and Enter would then press
    // this one. Here Enter is served by the shortcut of Fechar1.
    SpeedButton1->setDefault(false);
    ui::makeFlatButton(SpeedButton1);
    connect(SpeedButton1, &QPushButton::clicked, this, ui::guarded([this] { SpeedButton1Click(SpeedButton1); }));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Enter closes the window while the message has the focus.
    Fechar1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Ties the shortcut to the memo: with this context it answers while the memo or a child of it
    // has the focus. Translate gives the memo the focus before showing the window, so Enter works
    // at once.
    Memo1->addAction(Fechar1);
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            ui::guarded([this] { Copiarinformaestcnicas1Click(Copiarinformaestcnicas1); }));
    connect(Fechar1, &QAction::triggered, this, ui::guarded([this] { SpeedButton1Click(Fechar1); }));
    // Replaces the text editor's built-in context menu with PopupMenu1. The requested position is
    // local to the memo, while popup expects screen coordinates.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->mapToGlobal(at)); });
}

TF_Erro::~TF_Erro() = default;

QString TF_Erro::messageOf(const std::exception& error)
{
    return mensagem_erro::texto(error);
}

QStringList TF_Erro::SenhasConhecidas()
{
    return mensagem_erro::senhasConhecidas();
}

// The password list is gathered anew on each call, so a change in the connection's parameters or
// in the deployment settings takes effect with the next error.
QString TF_Erro::OcultaSenhas(QString texto)
{
    return mensagem_erro::ocultaSenhas(std::move(texto));
}

QString TF_Erro::MensagemLegivel(const QString& mensagem)
{
    return mensagem_erro::legivel(mensagem);
}

void TF_Erro::Translate(QObject* sender, const std::exception& error)
{
    Q_UNUSED(sender);
    // An abort meant to be silent ends here, with the memo and sMensagemTecnica left as they were.
    if (dynamic_cast<const core::SilentAbort*>(&error))
        return;
    const QString original = messageOf(error);
    // Tested on the unmasked text, so masking cannot hide the marker. The match is case-sensitive:
    // "ctb_online" takes the ordinary path.
    if (original.contains(QLatin1String("CTB_ONLINE"), Qt::CaseSensitive)) {
        try {
            ProcessarContabilizacaoInconsistencia();
        } catch (const core::Error& falha) {
            // Its failure leaves unshown here; whoever shows it gets no password.
            const QString texto = OcultaSenhas(falha.message());
            // With nothing masked, the original exception continues with its own type. Otherwise a
            // new one carries the masked text, and a database error keeps its code for callers
            // that look at it.
            if (texto == falha.message())
                throw;
            if (auto* banco = dynamic_cast<const core::DatabaseError*>(&falha))
                throw core::DatabaseError(banco->code(), texto);
            throw core::Error(texto);
        }
        return;
    }
    // Masking comes before both the copy kept for the clipboard and the call to the server, so
    // neither receives a known password.
    const QString mensagem = OcultaSenhas(original);
    sMensagemTecnica = mensagem;
    // The server may echo what it was given; mask its answer too.
    QString legivel = OcultaSenhas(MensagemLegivel(mensagem));
    // The pair has to be replaced before the lone CR: in the other order "a\r\nb" would become
    // "a\n\nb" and show an empty line.
    legivel.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    legivel.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(legivel);
    // An error raised while the window is already up only changes its text.
    if (isVisible())
        return;
    // Subtracting the window's own centre turns the screen's centre into a top-left corner. On a
    // free area of 1920 x 1040 at the origin, (959, 519) minus (239, 103) places the window at
    // (720, 416).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Memo1->setFocus();
    exec();
}

void TF_Erro::SpeedButton1Click(QObject* sender)
{
    Q_UNUSED(sender);
    done(QDialog::Accepted);
}

QString TF_Erro::InformacoesTecnicas() const
{
    // The memo's lines as shown, joined by CR LF with none added at the end.
    QStringList linhas;
    // A block is a paragraph of the message, not a wrapped screen line, so long lines are copied
    // unbroken.
    for (QTextBlock bloco = Memo1->document()->begin(); bloco.isValid(); bloco = bloco.next())
        linhas << bloco.text();
    const QStringList itens = {
        QStringLiteral("****** Mensagem Exibida ******"),
        linhas.join(QStringLiteral("\r\n")),
        QString(),
        QStringLiteral("****** Mensagem Técnica ******"),
        sMensagemTecnica,
    };
    // Each item gets its own CR LF, so the empty item becomes the blank line between the two
    // sections.
    QString texto;
    for (const QString& item : itens)
        texto += item + QStringLiteral("\r\n");
    return texto;
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject* sender)
{
    Q_UNUSED(sender);
    QGuiApplication::clipboard()->setText(InformacoesTecnicas(), QClipboard::Clipboard);
}
