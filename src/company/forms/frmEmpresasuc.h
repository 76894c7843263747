// The company data window: fiscal identity and address, employer data, the branch's series and
// regime, the receipt's logo, the PAC account, the mail and alert settings, kept in VARSIS and
// the first branch row.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace company {
struct CapturaEmpresa;
class CopiaImagenes;
class Fila;
}  // namespace company

class frmEmpresasuc : public QWidget {
    Q_OBJECT

public:
    explicit frmEmpresasuc(QWidget* parent = nullptr);

    // Shows the one window of the run: a closed window is created and loaded, an open one only
    // comes to the front, keeping what its load found and what the operator typed.
    static frmEmpresasuc* Muestra();

    // 1 when SUCURSALES had no row at the load, 2 otherwise.
    short Opcion = 1;
    // Full paths of the images: the chosen file, or the stored one in the images folder.
    QString sRutaLogo, sRutaPromociones, sRutaCupones;

    // The checks of the save; each answers true when the field fails (it has then been marked
    // and the operator told).
    bool ConfiguraRFC(const QString& CADENA);
    bool ConfiguraRFCPatron(const QString& CADENA);
    bool ValidaCampo(QLineEdit* Objeto);
    bool ValidaMail(QLineEdit* Objeto);

public Q_SLOTS:
    void Form_Load();
    void cmdGuardar_Click();
    void CmdCancelar_Click();
    void chckip_Click();
    void chckAutenticacion_Click();
    void Chcklogo_Click();
    void chckPagare_Click();
    void chckPromociones_Click();
    void chckCupones_Click();
    void chckServicio_Click();
    void chckGarantia_Click();
    void CmbProveedor_Change();
    void CmdBuscarLogo_Click();
    void CmdBuscarPromociones_Click();
    void CmdBuscarCupones_Click();
    void Image_Click();
    void txtSerieFactura_Change();
    void txtSeriesNotas_Change();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // Fills an empty regime list from the catalogue, keeping what the box shows: the window may
    // have opened before the catalogues were imported.
    void completaRegimenes();
    // Construction, one tab each.
    QWidget* creaPestanaContribuyente();
    QWidget* creaPestanaImpresion();
    QWidget* creaPestanaVariables();
    void creaOcultos(QWidget* pestana);
    void conectaEventos();
    void aplicaFiltros();

    // Load steps.
    void cargaEmpresa(const company::Fila& f);
    void cargaSucursal(const company::Fila& f);
    void cargaImagen(const QString& archivo, QCheckBox* marca, QLineEdit* caja, QPushButton* buscar,
                     QString& ruta, QLabel* lblError, QLabel* imgError);
    void cargaLeyenda(const QString& texto, QCheckBox* marca, QLineEdit* caja);

    // Save steps; each answers false when the save must stop.
    bool revisaCampos();
    void limpiaDomicilio();
    bool revisaCasillas();
    bool preparaImagenes(company::CopiaImagenes& copias);
    company::CapturaEmpresa captura() const;

    void buscaImagen(QLineEdit* caja, QString& ruta);
    // The images folder's entry each image box was loaded with, until another file is chosen.
    QHash<const QLineEdit*, QString> imagenGuardada_;
    void selecciona(QRadioButton* opcion, bool seleccionada);
    int opcionSinSerie() const;
    // A control the program keeps out of sight: its checks must not stop the save.
    static bool oculto(const QWidget* w);
    void marca(QWidget* w, bool falla);
    void avisa(QWidget* campo, const QString& texto, const QString& titulo = QString());
    // Brings the box's tab forward, scrolls to it and gives it the focus.
    void enfoca(QWidget* campo);
    QString carpetaImagenes() const;

    QTabWidget* TabContribuyente;
    QPushButton *CmdGuardar, *CmdCancelar;

    // Tab 1.
    QLineEdit *txtContribuyente, *txtDenominacion, *txtEmpresa, *txtDireccion, *txtColonia,
        *txtCiudad, *txtDelegacion, *txtEstado, *txtPais, *txtCP, *txtArea, *txtTelefono,
        *txtTelefono2, *txtFax, *txtRFC, *txtCURP, *txtPATRORIGEN, *TDBMontoRecurso,
        *txtFacAtrAdquirente;
    QComboBox* CmbOrecurso;

    // Tab 2.
    QLineEdit *txtSerieFactura, *txtnotadecredito, *txtSerieNCA, *txtSerieNDesc, *txtSerieTraslado;
    QRadioButton *Option1, *Option2, *Option3, *Option4;
    QButtonGroup* opcionesSerie;
    QComboBox* CmbRfiscal;
    QCheckBox* Chcklogo;
    QLabel* lblLogo;
    QLineEdit* txtlogo;
    QPushButton* CmdBuscarLogo;
    QToolButton *Image2, *Image3, *Image4;
    QLabel *lblErrorLogotipo, *imgErrorLogo;
    QSpinBox* TDBNImpuesto;
    QCheckBox *chckDesgloce, *chckPagare, *chckPromociones, *chckCupones, *chckServicio,
        *chckGarantia;
    QLineEdit *txtPinteres, *txtPromociones, *txtCupones, *txtServicio, *txtGarantia,
        *txtLimiteDiaFolio, *txtMensajeFolio;
    QList<QWidget*> controlesInteres;
    QComboBox* cboPlazo;
    QPushButton *CmdBuscarPromociones, *CmdBuscarCupones;
    QLabel *lblErrorPromociones, *imgErrorPromo, *lblErrorCupones, *imgErrorCupones;

    // Tab 3.
    QLineEdit *txtUserPac, *txtPasswordPac;
    QCheckBox *chckip, *chckAutenticacion, *ChkSSL;
    QComboBox* CmbProveedor;
    QLabel *lblServer, *lblPuerto, *lblEmail, *lblUsuarioCorreo, *lblPasswordCorreo;
    QLineEdit *txtServer, *txtPuerto, *txtEmail, *txtUsuarioCorreo, *txtPasswordCorreo,
        *TxtAsuntoCorreo;
    QPlainTextEdit* txtMensajeCorreo;
    QLineEdit *txtLimiteDia, *txtLimiteDiaArchivo, *txtMensajeCertificado;

    // What the load found: the branch row shown and whether passwords are stored.
    QString sucursalMostrada_;
    bool passwordPacGuardado_ = false;
    bool passwordCorreoGuardado_ = false;
};
