// The controls of the user editor: the login boxes and one check box per right, laid out as
// catalogue rows under "Agregar", "Modificar", "Eliminar" and "Visualizar" and document rights.
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "company/UsuariosSistema.h"
#include "company/forms/FrmUsuarios.h"

namespace {

// A catalogue row: caption, the control names' subject and the columns' subject.
struct FilaCatalogo {
    const char* titulo;
    const char* control;
    const char* columna;
};

// Each row becomes four boxes, one per action, with control check_<action>_<control> and column
// p_<verb>_<columna>. For example, Usuarios under Eliminar gives control check_elimina_usuarios
// and column p_eliminar_usuarios.
const FilaCatalogo kCatalogos[] = {
    {"Contribuyente", "contribuyente", "contribuyente"},
    {"Sucursales", "sucursales", "sucursales"},
    {"CSD Certificados", "series", "series"},
    {"Trabajadores", "clientes", "clientes"},
    {"Articulos", "articulos", "articulos"},
    {"Usuarios", "usuarios", "usuarios"},
};

// A single right: control, column, caption.
struct Casilla {
    const char* control;
    const char* columna;
    const char* titulo;
};

// These five go down column 0 of the documents grid, rows 0 to 4.
const Casilla kIzquierda[] = {
    {"checkPDF", "p_visualizarpdf_documentos", "Visualizar PDF Documentos"},
    {"checkXML", "p_duplicadoxml_documentos", "Duplicado XML"},
    {"checkEmail", "p_enviar_documentos", "Envíar Documentos"},
    {"checkCancelar", "p_cancelar_documentos", "Cancelar Documentos"},
    {"check_Status_SAT", "p_statussat_documentos", "Consultas Status SAT"},
};
// These three go down column 1, rows 0 to 2.
const Casilla kDerecha[] = {
    {"chkPDocumento", "p_generar_documentos", "Genera Documentos"},
    {"check_visualiza_Documentos", "p_visualizar_documentos", "Visualizar Documentos"},
    {"check_Regenerar_Documentos", "p_regenerar_documentos", "Regenerar Documentos"},
};
// These go on row 5, one per column from 0 to 2, below both document lists.
const Casilla kHerramientas[] = {
    {"ChkPImportaCat", "p_importar_catalogos", "Importar Catalogos SAT"},
    {"chkPReportes", "p_reportes", "Generación de Reporte"},
    {"chkPTodos", "p_todo", "Todos los permisos"},
};

QLabel* titulo(QWidget* padre, const QString& t) {
    auto* l = new QLabel(t, padre);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A horizontal line drawn under a section caption.
QFrame* regla(QWidget* padre) {
    auto* r = new QFrame(padre);
    r->setFrameShape(QFrame::HLine);
    return r;
}

}  // namespace

void FrmUsuarios::construye() {
    // Every check box is registered in casillas_ under its lower-cased column. CasillaDe finds
    // boxes only through this key, so the load and save loops see a right only when a box was
    // registered here.
    const auto casilla = [this](QWidget* padre, const QString& control, const QString& columna,
                                const QString& texto) {
        auto* c = new QCheckBox(texto, padre);
        c->setObjectName(control);
        casillas_.insert(columna.toLower(), c);
        return c;
    };

    TxtLogin = new QLineEdit(this);
    TxtLogin->setObjectName(QStringLiteral("TxtLogin"));
    // Each text box takes no more characters than its column holds.
    TxtLogin->setMaxLength(company::kLargoLogin);
    TxtContra = new QLineEdit(this);
    TxtContra->setObjectName(QStringLiteral("TxtContra"));
    TxtContra->setEchoMode(QLineEdit::Password);
    TxtContra->setMaxLength(company::kLargoPassword);
    TxtNombre = new QLineEdit(this);
    TxtNombre->setObjectName(QStringLiteral("TxtNombre"));
    TxtNombre->setMaxLength(company::kLargoNombre);
    auto* datos = new QGridLayout;
    datos->addWidget(new QLabel(QStringLiteral("Login:"), this), 0, 0);
    datos->addWidget(TxtLogin, 0, 1);
    datos->addWidget(new QLabel(QStringLiteral("Contraseña:"), this), 1, 0);
    datos->addWidget(TxtContra, 1, 1);
    datos->addWidget(new QLabel(QStringLiteral("Nombre:"), this), 2, 0);
    datos->addWidget(TxtNombre, 2, 1);
    // The active flag is registered in casillas_ under "activado" as well, even though it is not a
    // right.
    datos->addWidget(casilla(this, "chkPactivado", "activado", "Activado?"), 2, 2);

    auto* permisos = new QGroupBox(QStringLiteral("Permisos:"), this);
    auto* apilado = new QVBoxLayout(permisos);
    // Catalogues and documents have grids of their own, so that the long document captions do
    // not squeeze the catalogue column and the catalogue columns do not cut the captions.
    auto* g = new QGridLayout;
    apilado->addWidget(titulo(permisos, QStringLiteral("C A T A L O G O S")));
    apilado->addWidget(regla(permisos));
    apilado->addLayout(g);
    int fila = 0;
    const char* acciones[][2] = {{"agrega", "agregar"},
                                 {"modifica", "modificar"},
                                 {"elimina", "eliminar"},
                                 {"visualiza", "visualizar"}};
    const char* encabezados[] = {"Agregar", "Modificar", "Eliminar", "Visualizar"};
    // The header row is row 0, in columns 1 to 4, and column 0 holds the catalogue captions.
    for (int i = 0; i < 4; ++i)
        g->addWidget(new QLabel(QLatin1String(encabezados[i]), permisos), fila, i + 1);
    ++fila;
    for (const FilaCatalogo& f : kCatalogos) {
        auto* etiqueta = new QLabel(QLatin1String(f.titulo), permisos);
        g->addWidget(etiqueta, fila, 0);
        // The articulos row's caption and boxes are hidden but still created and registered. Their
        // boxes therefore stay in casillas_, so loading sets them and saving reads them.
        const bool oculta = QLatin1String(f.control) == QLatin1String("articulos");
        etiqueta->setVisible(!oculta);
        for (int i = 0; i < 4; ++i) {
            // The grid's boxes carry no caption of their own, because the column header names the
            // action.
            auto* c = casilla(permisos,
                              QStringLiteral("check_%1_%2")
                                  .arg(QLatin1String(acciones[i][0]), QLatin1String(f.control)),
                              QStringLiteral("p_%1_%2").arg(QLatin1String(acciones[i][1]),
                                                            QLatin1String(f.columna)),
                              QString());
            c->setVisible(!oculta);
            g->addWidget(c, fila, i + 1);
        }
        ++fila;
    }
    apilado->addWidget(titulo(permisos, QStringLiteral("D O C U M E N T O S")));
    apilado->addWidget(regla(permisos));
    auto* d = new QGridLayout;
    apilado->addLayout(d);
    fila = 0;
    for (const Casilla& c : kIzquierda)
        d->addWidget(casilla(permisos, c.control, c.columna, QString::fromUtf8(c.titulo)), fila++,
                     0);
    fila = 0;
    for (const Casilla& c : kDerecha)
        d->addWidget(casilla(permisos, c.control, c.columna, QString::fromUtf8(c.titulo)), fila++,
                     1);
    // Row 5 is one past the longest document list, which fills rows 0 to 4.
    fila = 5;
    int columna = 0;
    for (const Casilla& c : kHerramientas)
        d->addWidget(casilla(permisos, c.control, c.columna, QString::fromUtf8(c.titulo)), fila,
                     columna++);
    // Respaldo goes on row 6, column 0, under the tools.
    d->addWidget(casilla(permisos, "check_Respaldo", "p_respaldo_info", "Respaldo"), fila + 1, 0);
    // The stretch takes any spare height of the group box below the two grids.
    apilado->addStretch(1);

    cmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdSalir = new QPushButton(QStringLiteral("&Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdSalir);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(datos);
    // Stretch factor 1 gives the permissions box the window's extra height, rather than the data
    // rows or the buttons.
    raiz->addWidget(permisos, 1);
    raiz->addLayout(botones);
}
