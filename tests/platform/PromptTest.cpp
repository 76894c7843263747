// The scripted prompt used by every test, and the Qt prompt shown on screen.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <thread>

#include "platform/Cajas.h"
#include "platform/Prompt.h"
#include "platform/ui/QtPrompt.h"
#include "support/ScriptedPrompt.h"

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using test::ScriptedPrompt;
using Kind = ScriptedPrompt::Kind;

namespace {

// Answers are handed out first in, first out to the prompt of their kind. answerFile serves both
// openFile and saveFile, and an empty file answer comes back as an empty string.
TEST(ScriptedPromptTest, AnswersInOrderAndRecordsWhatWasShown) {
    ScriptedPrompt script;
    script.answer(Answer::No)
        .answerInput(std::nullopt)
        .answerFile("/datos/nomina.xml")
        .answerFile({});

    // platform::prompt() reaches the scripted prompt because constructing the script installed it.
    auto& p = platform::prompt();
    EXPECT_EQ(p.message("¿Desea continuar?", "Nómina", Icon::Question, Buttons::YesNo), Answer::No);
    EXPECT_EQ(p.input("Clave del empleado", "Buscar", "E01"), std::nullopt);
    EXPECT_EQ(p.openFile("Abrir XML", "/datos", "XML (*.xml)"), "/datos/nomina.xml");
    EXPECT_EQ(p.saveFile("Guardar", "/datos", "PDF (*.pdf)"), QString());

    const auto& shown = script.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, Kind::Message);
    EXPECT_EQ(shown[0].text, "¿Desea continuar?");
    EXPECT_EQ(shown[0].title, "Nómina");
    EXPECT_EQ(shown[0].icon, Icon::Question);
    EXPECT_EQ(shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(shown[1].kind, Kind::Input);
    EXPECT_EQ(shown[1].text, "Clave del empleado");
    EXPECT_EQ(shown[1].defaultText, "E01");
    EXPECT_EQ(shown[2].kind, Kind::OpenFile);
    EXPECT_EQ(shown[2].filter, "XML (*.xml)");
    EXPECT_EQ(shown[3].kind, Kind::SaveFile);
    EXPECT_EQ(script.last().title, "Guardar");
    // messages() keeps only the texts of message boxes: of the four prompts shown here, just one
    // was a message.
    EXPECT_EQ(script.messages(), QStringList{"¿Desea continuar?"});

    script.clear();
    EXPECT_TRUE(script.shown().empty());
}

// Each scripted prompt installs itself on construction and puts back the one before it on
// destruction, so they nest like scopes.
TEST(ScriptedPromptTest, InstallsItselfAndRestoresThePreviousPrompt) {
    {
        ScriptedPrompt outer;
        outer.answer(Answer::Yes);
        {
            ScriptedPrompt inner;
            inner.answerInput(QString("texto"));
            EXPECT_EQ(platform::prompt().input("Dato", "Título"), QString("texto"));
        }
        EXPECT_EQ(platform::prompt().message("¿Seguro?", "", Icon::Question, Buttons::YesNo),
                  Answer::Yes);
        // The inner prompt answered and recorded the input alone, so the outer one saw only its
        // own message.
        EXPECT_EQ(outer.shown().size(), 1u);
    }
    // Back to the refusing prompt: nobody answers Yes.
    EXPECT_EQ(platform::prompt().message("¿Seguro?", "", Icon::Question, Buttons::YesNo),
              Answer::No);
}

// A prompt with no scripted answer adds a nonfatal failure quoting its text and title, and is
// still recorded. It is then refused: Cancel for Yes-No-Cancel, No for Yes-No.
TEST(ScriptedPromptTest, UnexpectedPromptFailsTheTestAndIsRefused) {
    ScriptedPrompt script;
    Answer got = Answer::Ok;
    EXPECT_NONFATAL_FAILURE(
        got = platform::prompt().message("Sin guion", "Aviso", Icon::Warning, Buttons::YesNoCancel),
        "\"Sin guion\" titled \"Aviso\"");
    EXPECT_EQ(got, Answer::Cancel);

    // The input answer is meant for a later prompt: a message in between fails, and the answer
    // waits.
    script.answerInput(QString("valor"));
    // Answers are matched by kind, so the queued input answer is not spent on this message and
    // still serves the input after it.
    EXPECT_NONFATAL_FAILURE(
        got = platform::prompt().message("Intruso", "Aviso", Icon::None, Buttons::YesNo),
        "Intruso");
    EXPECT_EQ(got, Answer::No);
    EXPECT_EQ(platform::prompt().input("Dato", "Captura"), QString("valor"));

    // An answer the box has no button for is a broken script.
    script.answer(Answer::Yes);
    // The scripted Yes does not fit, because this box offers no Yes. The failure says so, and the
    // box answers Ok.
    EXPECT_NONFATAL_FAILURE(got = platform::prompt().message("Proceso terminado", "Aviso"),
                            "no button");
    EXPECT_EQ(got, Answer::Ok);

    QString file = "x";
    EXPECT_NONFATAL_FAILURE(file = platform::prompt().folder("Carpeta destino", "/"),
                            "Carpeta destino");
    EXPECT_EQ(file, QString());
    // All five prompts are recorded, failed ones included: Sin guion, Intruso, Dato, Proceso
    // terminado and Carpeta destino.
    EXPECT_EQ(script.shown().size(), 5u);
}

// The unused-answer check runs when the script is destroyed, so the script lives inside the
// checked block. The failure names the kind of the answer left over.
TEST(ScriptedPromptTest, UnusedAnswersFailTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompt script;
            script.answer(Answer::Ok).answerFile("/tmp/a.txt");
            EXPECT_EQ(platform::prompt().message("Listo", "Fin"), Answer::Ok);
        },
        "scripted answerFile was never used");
}

TEST(ScriptedPromptTest, ModalDialogIsDrivenByTheScript) {
    QDialog dialog;
    dialog.setObjectName("frmCaptura");
    dialog.setWindowTitle("Captura");
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    name->setObjectName("txtNombre");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(name);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    ScriptedPrompt script;
    bool wasVisible = false;
    // The callback stands in for the user: it gets the window while it is shown, fills the field
    // and clicks Ok. Its return value becomes what showModal() returns.
    script.onModal([&](QWidget* window) {
        wasVisible = window->isVisible();
        window->findChild<QLineEdit*>("txtNombre")->setText("JUAN PÉREZ");
        window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return qobject_cast<QDialog*>(window)->result();
    });

    EXPECT_EQ(platform::prompt().showModal(&dialog), QDialog::Accepted);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(name->text(), "JUAN PÉREZ");
    // A modal is recorded with the window's object name as its text and its window title as its
    // title.
    EXPECT_EQ(script.last().kind, Kind::Modal);
    EXPECT_EQ(script.last().text, "frmCaptura");
    EXPECT_EQ(script.last().title, "Captura");
}

// Runs `act` on the visible top-level widget of type T once the event loop of a prompt is running.
template <typename T, typename Act>
void whenShown(Act act) {
    // The prompt call blocks in its own event loop, so a zero-time timer queued before it fires
    // only once that loop runs and the box is up. act is copied into the timer's lambda because
    // whenShown returns before the timer fires. If no visible T is found, the test fails instead
    // of waiting.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) {
                act(found);
                return;
            }
        }
        ADD_FAILURE() << "no visible " << T::staticMetaObject.className();
    });
}

// Each row maps the platform's buttons and icon to Qt's and checks how many buttons the box has
// and which one Enter picks. It then clicks one and expects that answer back.
TEST(QtPromptTest, MessageBoxShowsTheButtonsAndMapsTheClickBack) {
    const struct {
        Buttons buttons;
        Icon icon;
        QMessageBox::StandardButton click;
        Answer expected;
        QMessageBox::Icon qtIcon;
        int buttonCount;
        QMessageBox::StandardButton first;
    } cases[] = {
        {Buttons::Ok, Icon::Information, QMessageBox::Ok, Answer::Ok, QMessageBox::Information, 1,
         QMessageBox::Ok},
        {Buttons::YesNo, Icon::Question, QMessageBox::No, Answer::No, QMessageBox::Question, 2,
         QMessageBox::Yes},
        {Buttons::YesNoCancel, Icon::Warning, QMessageBox::Cancel, Answer::Cancel,
         QMessageBox::Warning, 3, QMessageBox::Yes},
        {Buttons::RetryCancel, Icon::Critical, QMessageBox::Retry, Answer::Retry,
         QMessageBox::Critical, 2, QMessageBox::Retry},
        {Buttons::AbortRetryIgnore, Icon::None, QMessageBox::Ignore, Answer::Ignore,
         QMessageBox::NoIcon, 3, QMessageBox::Abort},
        // A question whose safe answer is No: Enter gives No.
        {Buttons::YesNoDefaultNo, Icon::Warning, QMessageBox::Yes, Answer::Yes,
         QMessageBox::Warning, 2, QMessageBox::No},
    };
    platform::ui::QtPrompt prompt;
    for (const auto& c : cases) {
        // The answer's number tells the rows apart in a failure message.
        SCOPED_TRACE(static_cast<int>(c.expected));
        whenShown<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->text(), "¿Timbrar la nómina?");
            EXPECT_EQ(box->windowTitle(), "Timbrado");
            EXPECT_EQ(box->icon(), c.qtIcon);
            EXPECT_EQ(box->buttons().size(), c.buttonCount);
            EXPECT_EQ(box->standardButton(box->defaultButton()), c.first);
            if (QAbstractButton* button = box->button(c.click)) {
                button->click();
            } else {
                ADD_FAILURE() << "button not offered";
                // Closing the box when the button is missing ends its event loop, so a wrong
                // mapping fails the test without hanging it.
                box->done(0);
            }
        });
        EXPECT_EQ(prompt.message("¿Timbrar la nómina?", "Timbrado", c.icon, c.buttons), c.expected);
    }
}

// A text taller than the screen (a list of many documents, each with its steps) is shown in a box
// that fits the screen, the text scrolling in it; its buttons answer as a message box's do.
TEST(QtPromptTest, ATextTallerThanTheScreenScrollsInABoxThatFitsIt) {
    QStringList lineas;
    for (int i = 1; i <= 80; ++i)
        lineas
            << QStringLiteral("Serie A Folio %1: Falta el PDF /datos/nominas/recibo-%1.pdf").arg(i);
    const QString texto = lineas.join('\n');
    const struct {
        Buttons buttons;
        QDialogButtonBox::StandardButton click;  // NoButton: closed without one
        Answer expected;
    } cases[] = {
        {Buttons::Ok, QDialogButtonBox::Ok, Answer::Ok},
        {Buttons::YesNo, QDialogButtonBox::No, Answer::No},
        {Buttons::YesNoDefaultNo, QDialogButtonBox::Yes, Answer::Yes},
        {Buttons::YesNoCancel, QDialogButtonBox::NoButton, Answer::Cancel},
    };
    platform::ui::QtPrompt prompt;
    // This is the screen's available height, which the box's whole frame, title bar included, must
    // fit within.
    const int alto = QGuiApplication::primaryScreen()->availableGeometry().height();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.expected));
        whenShown<QDialog>([&](QDialog* box) {
            EXPECT_EQ(box->windowTitle(), "Correo");
            EXPECT_LE(box->frameGeometry().height(), alto);
            // The label keeps Qt's message-box object name and must hold all 80 lines, not a
            // shortened text.
            const auto* etiqueta = box->findChild<QLabel*>("qt_msgbox_label");
            EXPECT_TRUE(etiqueta && etiqueta->text() == texto) << "the whole text";
            auto* botones = box->findChild<QDialogButtonBox*>();
            if (!botones) {
                ADD_FAILURE() << "no buttons";
                box->reject();
                return;
            }
            // The box must have as many buttons as answersOf() lists for the same Buttons value,
            // so it offers what a message box would.
            EXPECT_EQ(botones->buttons().size(),
                      static_cast<qsizetype>(answersOf(c.buttons).size()));
            // button() gives null for NoButton, so that row closes the box by rejecting it, which
            // YesNoCancel answers as Cancel.
            if (QAbstractButton* b = botones->button(c.click))
                b->click();
            else
                box->reject();
        });
        EXPECT_EQ(prompt.message(texto, "Correo", Icon::Warning, c.buttons), c.expected);
    }
}

// A box asked during a long step shows the ordinary pointer, and the step's wait cursor is back
// once it is answered; without a wait cursor none is left behind.
TEST(QtPromptTest, BoxesShowTheOrdinaryPointerDuringAWait) {
    platform::ui::QtPrompt prompt;
    for (const bool esperando : {true, false}) {
        SCOPED_TRACE(esperando);
        if (esperando) QApplication::setOverrideCursor(Qt::WaitCursor);
        std::optional<Qt::CursorShape> durante;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            if (const QCursor* c = QApplication::overrideCursor()) durante = c->shape();
            box->button(QMessageBox::Ok)->click();
        });
        prompt.message("Aviso", "Prueba", Icon::Information, Buttons::Ok);
        if (esperando) {
            // During the box the top override was an arrow; once it is answered, the wait cursor
            // the test pushed is on top again. The test pops that cursor itself so that no
            // override is left for the next case.
            EXPECT_EQ(durante, std::optional<Qt::CursorShape>(Qt::ArrowCursor));
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QApplication::restoreOverrideCursor();
        } else {
            // With no wait cursor the prompt sets none, so durante is never filled.
            EXPECT_EQ(durante, std::nullopt);
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST(QtPromptTest, ABoxWithoutTitleTakesTheApplicationTitleAndWindowTitlesStayAsGiven) {
    platform::ui::QtPrompt prompt;
    // The default title is process-wide, so it is cleared after the box, lest it reach later
    // tests.
    platform::setDefaultTitle(QStringLiteral("Título de la aplicación"));
    whenShown<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Título de la aplicación");
        box->done(0);
    });
    prompt.message("Sin título", QString(), Icon::Information, Buttons::Ok);
    platform::setDefaultTitle(QString());
    // Qt would append a display name to every window's title on X11.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty() ||
                QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName());
}

// The default text is the field's starting value. Accepting returns what the field holds then;
// rejecting returns no value at all, not an empty string.
TEST(QtPromptTest, InputBoxGivesTheTextOrNothingWhenCancelled) {
    platform::ui::QtPrompt prompt;
    whenShown<QInputDialog>([](QInputDialog* dialog) {
        EXPECT_EQ(dialog->labelText(), "Serie");
        EXPECT_EQ(dialog->textValue(), "A");
        dialog->setTextValue("B");
        dialog->accept();
    });
    EXPECT_EQ(prompt.input("Serie", "Folios", "A"), QString("B"));

    whenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(prompt.input("Serie", "Folios", "A"), std::nullopt);
}

// A plain widget has no result of its own. The prompt makes it application-modal while shown,
// returns 1 once it closes, and sets its modality back to non-modal.
TEST(QtPromptTest, PlainWindowIsModalUntilItCloses) {
    QWidget window;
    window.setWindowTitle("Catálogo");
    Qt::WindowModality during = Qt::NonModal;
    QTimer::singleShot(0, [&] {
        during = window.windowModality();
        window.close();
    });
    platform::ui::QtPrompt prompt;
    EXPECT_EQ(prompt.showModal(&window), 1);
    EXPECT_EQ(during, Qt::ApplicationModal);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
}

// A dialog opened over a window keeps the size it was given; one given none takes its layout's.
TEST(QtPromptTest, ADialogKeepsTheSizeItWasGiven) {
    QWidget padre;
    padre.resize(900, 700);
    padre.show();
    const struct { std::optional<QSize> dado; } casos[] = {{QSize(560, 360)}, {std::nullopt}};
    const auto llena = [](QDialog& d) {
        auto* l = new QVBoxLayout(&d);
        l->addWidget(new QLineEdit(&d));
        l->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok, &d));
    };
    // What the layout alone gives such a dialog.
    QDialog gemelo(&padre);
    llena(gemelo);
    gemelo.adjustSize();
    // This is read before any case and is the size a case given no size must show.
    const QSize propio = gemelo.size();
    for (const auto& caso : casos) {
        QDialog dialogo(&padre);
        llena(dialogo);
        if (caso.dado) dialogo.resize(*caso.dado);
        QSize visto;
        // The size is read from inside the dialog's event loop, after the prompt has shown it, and
        // accept() then ends the loop.
        QTimer::singleShot(0, [&] {
            visto = dialogo.size();
            dialogo.accept();
        });
        platform::ui::QtPrompt prompt;
        EXPECT_EQ(prompt.showModal(&dialogo), QDialog::Accepted);
        EXPECT_EQ(visto, caso.dado.value_or(propio));
    }
}

}  // namespace

namespace {

TEST(QtPromptTest, TimedMessageClosesItselfOrGivesTheAnswerGivenFirst) {
    platform::ui::QtPrompt prompt;
    {
        SCOPED_TRACE("nobody answers");
        QString visto;
        whenShown<QMessageBox>([&](QMessageBox* box) { visto = box->text(); });
        QElapsedTimer reloj;
        reloj.start();
        // With 400 ms and nobody answering, the box closes itself and answers Cancel. The 350 ms
        // lower bound leaves room for timer slack, and the 5 s upper bound shows it did not wait
        // for anyone.
        EXPECT_EQ(prompt.timedMessage("Correo enviado con éxito...", "Enviando Correo",
                                      Icon::Information, Buttons::OkCancel, 400),
                  Answer::Cancel);
        EXPECT_GE(reloj.elapsed(), 350);
        EXPECT_LT(reloj.elapsed(), 5000);
        EXPECT_EQ(visto, "Correo enviado con éxito...");
    }
    {
        SCOPED_TRACE("answered before the time-out");
        // A click long before the 60 s time-out returns at once with the answer clicked.
        whenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        QElapsedTimer reloj;
        reloj.start();
        EXPECT_EQ(prompt.timedMessage("Listo", "Enviando Correo", Icon::Information,
                                      Buttons::OkCancel, 60000),
                  Answer::Ok);
        EXPECT_LT(reloj.elapsed(), 5000);
    }
}

TEST(ScriptedPromptTest, TimedMessageIsRecordedWithItsTimeOut) {
    ScriptedPrompt script;
    // timeOut() scripts a box left to expire, which answers Cancel as an expired real one does; Ok
    // then answers the next box.
    script.timeOut().answer(Answer::Ok);
    EXPECT_EQ(
        platform::prompt().timedMessage("Uno", "T", Icon::Information, Buttons::OkCancel, 2000),
        Answer::Cancel);
    EXPECT_EQ(
        platform::prompt().timedMessage("Dos", "T", Icon::Information, Buttons::OkCancel, 1500),
        Answer::Ok);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].kind, Kind::TimedMessage);
    EXPECT_EQ(script.shown()[0].timeoutMs, 2000);
    EXPECT_EQ(script.shown()[1].timeoutMs, 1500);
    EXPECT_EQ(script.messages(), QStringList({"Uno", "Dos"}));
    // A time-out is no answer to a plain message.
    script.timeOut();
    // A time-out cannot answer a plain message, so the message fails and the queued time-out goes
    // to the timed message that follows; left unused, it would fail the test at the end.
    EXPECT_NONFATAL_FAILURE(platform::prompt().message("Tres", "T"), "timeOut");
    EXPECT_EQ(
        platform::prompt().timedMessage("Tres", "T", Icon::Information, Buttons::OkCancel, 2000),
        Answer::Cancel);
}

// A result's boxes on screen: in order, each with its title, its tone's icon and one button.
TEST(ThreadPromptTest, ResultBoxesAreShownInOrderWithTheirTitlesAndIcons) {
    ScriptedPrompt script;
    const platform::Cajas cajas = {{"uno", "", platform::Tono::Ninguno},
                                   {"dos", "Generador de Sello", platform::Tono::Informacion},
                                   {"tres", "Error al Timbrar", platform::Tono::Aviso},
                                   {"cuatro", "Alerta De Timbrado", platform::Tono::Error}};
    // One Ok is scripted per box, since each box is a message waiting for an answer.
    for (size_t i = 0; i < cajas.size(); ++i) script.answer(Answer::Ok);
    platform::PresentaCajas(cajas);
    // Tones map in order: Ninguno to no icon, Informacion to Information, Aviso to Warning and
    // Error to Critical.
    const Icon iconos[] = {Icon::None, Icon::Information, Icon::Warning, Icon::Critical};
    ASSERT_EQ(script.shown().size(), cajas.size());
    for (size_t i = 0; i < cajas.size(); ++i) {
        EXPECT_EQ(script.shown()[i].text, cajas[i].texto);
        EXPECT_EQ(script.shown()[i].title, cajas[i].titulo);
        EXPECT_EQ(script.shown()[i].icon, iconos[i]);
        EXPECT_EQ(script.shown()[i].buttons, Buttons::Ok);
    }
}

// A box from any thread but the interface's would bring Qt down: there the installed prompt is
// never reached, and every question is refused.
TEST(ThreadPromptTest, AnotherThreadGetsTheRefusingPromptNeverTheInstalledOne) {
    ScriptedPrompt general;
    general.answer(Answer::Yes);
    Answer pregunta = Answer::Yes, aviso = Answer::Ok;
    std::optional<QString> dato = QString("x");
    // The thread's questions are refused according to their buttons: No for Yes-No, Cancel for
    // Ok-Cancel and no value for input. They never reach the scripted prompt.
    std::thread hilo([&] {
        pregunta = platform::prompt().message("en el hilo", "", Icon::Question, Buttons::YesNo);
        aviso = platform::prompt().message("otro", "", Icon::Warning, Buttons::OkCancel);
        dato = platform::prompt().input("Dato", "Captura");
    });
    // join() both waits for the thread and makes its writes to the answers visible here.
    hilo.join();
    EXPECT_EQ(pregunta, Answer::No);
    EXPECT_EQ(aviso, Answer::Cancel);
    EXPECT_EQ(dato, std::nullopt);
    // The scripted Yes is still queued, and the record holds only this question, because the
    // thread's three were never shown to the script.
    EXPECT_EQ(platform::prompt().message("aquí", "", Icon::Question, Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(general.messages(), (QStringList{"aquí"}));
}

}  // namespace
