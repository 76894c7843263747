// Qt message boxes, input boxes, file dialogs and modal windows behind the prompt service.
#include "platform/ui/QtPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

namespace platform::ui {

namespace {

QWidget* parentWindow() { return QApplication::activeWindow(); }

QString windowTitle(const QString& title) {
    if (!title.isEmpty()) return title;
    const QString predeterminado = platform::defaultTitle();
    return predeterminado.isEmpty() ? QGuiApplication::applicationName() : predeterminado;
}

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQt(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Retry:
            return QMessageBox::Retry;
        case Answer::Abort:
            return QMessageBox::Abort;
        case Answer::Ignore:
            return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

std::optional<Answer> fromQt(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Abort:
            return Answer::Abort;
        case QMessageBox::Ignore:
            return Answer::Ignore;
        default:
            return std::nullopt;
    }
}

// Ends the local loop of a non-dialog modal window once it is no longer on screen.
class HideWatcher final : public QObject {
public:
    HideWatcher(QWidget* window, QEventLoop* loop) : loop_(loop) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) loop_->quit();
        return false;
    }

private:
    QEventLoop* loop_;
};

// A question asked during a long step (a wait cursor up) is answered with the ordinary pointer.
class PunteroNormal {
public:
    PunteroNormal() : puesto_(QApplication::overrideCursor() != nullptr) {
        if (puesto_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~PunteroNormal() {
        if (puesto_) QApplication::restoreOverrideCursor();
    }
    PunteroNormal(const PunteroNormal&) = delete;
    PunteroNormal& operator=(const PunteroNormal&) = delete;

private:
    bool puesto_;
};

// The screen the box opens on.
QRect areaDePantalla() {
    const QWidget* sobre = parentWindow();
    const QScreen* pantalla = sobre ? sobre->screen() : QGuiApplication::primaryScreen();
    return pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Room a window manager's title bar and frame take around a box.
constexpr int kMarco = 48;
// The width of a long text's box, as wide as a message box grows.
constexpr int kAnchoTexto = 560;

// Whether a message box holding `text` would not fit the screen: its buttons would be off it.
bool demasiadoAlto(const QString& text) {
    const QRect area = areaDePantalla();
    const QFontMetrics letra(QApplication::font("QMessageBox"));
    const int alto =
        letra.boundingRect(QRect(0, 0, kAnchoTexto, 1 << 20), Qt::TextWordWrap, text).height();
    // The box's icon row, margins and buttons.
    return alto + 120 > area.height() - kMarco;
}

// A box for a text taller than the screen: the text scrolls, the box and its buttons fit the
// screen. `milliseconds` < 0: no time-out.
Answer cajaDesplazable(const QString& text, const QString& title, Icon icon, Buttons buttons,
                       int milliseconds) {
    QDialog caja(parentWindow());
    caja.setObjectName(QStringLiteral("CajaDesplazable"));
    caja.setWindowTitle(windowTitle(title));
    auto* capas = new QGridLayout(&caja);
    const QMessageBox::Icon qtIcon = toQt(icon);
    if (qtIcon != QMessageBox::NoIcon) {
        auto* icono = new QLabel(&caja);
        icono->setPixmap(QMessageBox::standardIcon(qtIcon));
        icono->setAlignment(Qt::AlignTop);
        capas->addWidget(icono, 0, 0);
    }
    auto* texto = new QLabel(text);
    texto->setObjectName(QStringLiteral("qt_msgbox_label"));
    texto->setWordWrap(true);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texto->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* area = new QScrollArea(&caja);
    area->setWidget(texto);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    capas->addWidget(area, 0, 1);
    auto* botones = new QDialogButtonBox(&caja);
    std::vector<std::pair<QAbstractButton*, Answer>> respuestas;
    for (Answer a : answersOf(buttons)) {
        // Both enumerations give a standard button the same value.
        QPushButton* b = botones->addButton(static_cast<QDialogButtonBox::StandardButton>(toQt(a)));
        respuestas.emplace_back(b, a);
        if (a == defaultOf(buttons)) b->setDefault(true);
    }
    std::optional<Answer> respuesta;
    QObject::connect(botones, &QDialogButtonBox::clicked, &caja, [&](QAbstractButton* b) {
        for (const auto& [boton, a] : respuestas)
            if (boton == b) respuesta = a;
        caja.accept();
    });
    capas->addWidget(botones, 1, 0, 1, 2);

    const QRect pantalla = areaDePantalla();
    const int ancho = std::min(kAnchoTexto + 120, pantalla.width() - kMarco);
    caja.resize(ancho, 100);
    capas->activate();
    const int textoAlto = texto->heightForWidth(
        area->viewport()->width() > 0 ? area->viewport()->width() : kAnchoTexto);
    const int resto = caja.sizeHint().height() - area->sizeHint().height();
    const int alto = std::min(textoAlto + resto + 8, pantalla.height() - kMarco);
    caja.resize(ancho, alto);
    caja.move(pantalla.center() - QPoint(ancho / 2, alto / 2));

    QTimer reloj(&caja);
    if (milliseconds >= 0) {
        reloj.setSingleShot(true);
        QObject::connect(&reloj, &QTimer::timeout, &caja, [&caja] { caja.done(-1); });
        reloj.start(milliseconds);
    }
    PunteroNormal puntero;
    caja.exec();
    reloj.stop();
    return respuesta.value_or(refusalOf(buttons));
}

}  // namespace

Answer QtPrompt::message(const QString& text, const QString& title, Icon icon, Buttons buttons) {
    if (demasiadoAlto(text)) return cajaDesplazable(text, title, icon, buttons, -1);
    QMessageBox box(toQt(icon), windowTitle(title), text, QMessageBox::NoButton, parentWindow());
    // In the order shown; the first is the default button, as it was in the original boxes,
    // unless the question asks for No.
    const auto answers = answersOf(buttons);
    for (Answer a : answers) box.addButton(toQt(a));
    box.setDefaultButton(toQt(defaultOf(buttons)));
    PunteroNormal puntero;
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const auto answer = clicked ? fromQt(box.standardButton(clicked)) : std::nullopt;
    return answer.value_or(refusalOf(buttons));
}

Answer QtPrompt::timedMessage(const QString& text, const QString& title, Icon icon, Buttons buttons,
                              int milliseconds) {
    if (demasiadoAlto(text))
        return cajaDesplazable(text, title, icon, buttons, std::max(0, milliseconds));
    QMessageBox box(toQt(icon), windowTitle(title), text, QMessageBox::NoButton, parentWindow());
    const auto answers = answersOf(buttons);
    for (Answer a : answers) box.addButton(toQt(a));
    box.setDefaultButton(toQt(defaultOf(buttons)));
    QTimer reloj(&box);
    reloj.setSingleShot(true);
    QObject::connect(&reloj, &QTimer::timeout, &box, [&box] { box.done(-1); });
    reloj.start(std::max(0, milliseconds));
    PunteroNormal puntero;
    box.exec();
    reloj.stop();
    QAbstractButton* clicked = box.clickedButton();
    const auto answer = clicked ? fromQt(box.standardButton(clicked)) : std::nullopt;
    return answer.value_or(refusalOf(buttons));
}

std::optional<QString> QtPrompt::input(const QString& text, const QString& title,
                                       const QString& defaultText) {
    bool ok = false;
    PunteroNormal puntero;
    const QString value = QInputDialog::getText(parentWindow(), windowTitle(title), text,
                                                QLineEdit::Normal, defaultText, &ok);
    if (!ok) return std::nullopt;
    return value;
}

QString QtPrompt::openFile(const QString& title, const QString& directory, const QString& filter) {
    return QFileDialog::getOpenFileName(parentWindow(), windowTitle(title), directory, filter);
}

QString QtPrompt::saveFile(const QString& title, const QString& directory, const QString& filter) {
    return QFileDialog::getSaveFileName(parentWindow(), windowTitle(title), directory, filter);
}

QString QtPrompt::folder(const QString& title, const QString& directory) {
    return QFileDialog::getExistingDirectory(parentWindow(), windowTitle(title), directory);
}

namespace {
// A window without a place of its own opens centred over the window it was opened from, not at
// the screen's corner.
void centreOverActive(QWidget* window) {
    if (window->testAttribute(Qt::WA_Moved) || window->isVisible()) return;
    const QWidget* over =
        window->parentWidget() ? window->parentWidget()->window() : QApplication::activeWindow();
    if (!over || over == window) return;
    // A size the window was given is kept; only one without its own takes its layout's.
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    const QRect r = over->frameGeometry();
    window->move(r.center() - QPoint(window->width() / 2, window->height() / 2));
}
}  // namespace

int QtPrompt::showModal(QWidget* window) {
    if (!window) return QDialog::Rejected;
    centreOverActive(window);
    if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();

    QPointer<QWidget> guard(window);
    const Qt::WindowModality previous = window->windowModality();
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (window->isVisible()) loop.exec(QEventLoop::DialogExec);
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->setWindowModality(previous);
    }
    return QDialog::Accepted;
}

}  // namespace platform::ui
