// The payroll capture window: one worker's receipt with its labour data, perceptions,
// deductions, other payments, incapacities, overtime and totals.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "payroll/CapturaNomina.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "payroll/GuardaNomina.h"
#include "shell/Servicios.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace catalogs::forms {
class CheckableDateEdit;
class NumberBox;
}  // namespace catalogs::forms

namespace payroll::forms {
class CajaImporte;
}

class FrmNomina : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the viewer, the mail offer and the waiting window of the stamping.
    explicit FrmNomina(const shell::Servicios& servicios, QWidget* parent = nullptr);

    // Shows the run's one capture window, creating and loading it when needed.
    static FrmNomina* Muestra(const shell::Servicios& servicios);
    // The open capture window, if any.
    static FrmNomina* Abierta();

    // The receipt being captured.
    payroll::CapturaNomina captura;
    int partidaRelacionados() const { return int(captura.Relacionados.size()); }
    QString valper;    // key of the perception line opened for modification
    QString valOpago;  // key of the other-payment line opened for modification, when 002 or 004
    int PosAT = 0;     // its position among the 045 lines

    // Form side of the document check before generating: true (stop) when the document type is
    // empty (warning, mark, focus) or the branch lacks the series; otherwise keeps SerieNomina.
    bool ValidaCampoDocumento();

    void InicializarGrids();
    void BorraPartidas();
    void LlenaCombosNomina();
    void ListaSeriesSucursal();
    void InicializaGridRelacionados();
    void LlenaCatalogosNomina();
    // Empties every text box and zeroes every numeric box of `ventana`.
    static void LimpiaControlesFormulario(QWidget* ventana);

    // What the line dialogs hand back. Each refreshes the grids and totals; a modification
    // answers false, after saying so, when its line was removed meanwhile.
    void AgregaPercepcion(const payroll::PartidaPercepcion& p,
                          const std::vector<payroll::PartidaAccionTitulo>& accionesAntes,
                          const std::vector<payroll::PartidaAccionTitulo>& acciones);
    bool ModificaPercepcion(int id, const payroll::PartidaPercepcion& p,
                            const std::vector<payroll::PartidaAccionTitulo>& accionesAntes,
                            const std::vector<payroll::PartidaAccionTitulo>& acciones);
    void AgregaDeduccion(const payroll::PartidaDeduccion& d);
    bool ModificaDeduccion(int id, const payroll::PartidaDeduccion& d);
    // False, after the rule's message, when the receipt's rules refuse the line (the dialog
    // stays open); a modification whose line is gone says so and answers true.
    bool AgregaOtroPago(const payroll::PartidaOtroPago& o);
    bool ModificaOtroPago(int id, const payroll::PartidaOtroPago& o);

    // Empties the capture and fills the lists again.
    void BorraDatosNomina();
    // Adds the CFDI use CN01 from its catalogue and selects it.
    static void LlenaComboUsoCFDI(QComboBox* combo);
    // Worker lookup: fill from TRABAJADORES by the combo's text (and the chosen item's worker).
    void LlenarCampos_txtRFC(QComboBox* combo = nullptr);
    void LlenarCampos_txtNombreCliente(QComboBox* combo = nullptr);
    void AutoCompletar(QComboBox* combo);
    void BorrarAutoCompletar(QComboBox* combo);

    // Generation: the identity of the receipt saved last and what its road came to.
    long long FolioNomina = 0;
    QString TablaDocumento, TablaDetalle;
    std::optional<payroll::ResultadoGeneracion> UltimaGeneracion;
    // The checks of the capture before saving; each true stops the command after its message.
    bool ValidaFechasRelacionLaboral();
    static QString CalculaAntiguedad(const QDate& inicio, const QDate& final);
    bool ConfiguraRFC(const QString& rfc);
    bool ConfiguraRFCLab(const QString& rfc);
    bool ValidaHorasExtra(const QString& clave);
    bool ValidaLigadas();
    bool ValidaIncapacidad(const QString& clave);
    bool ValidaSubsidio(const QString& clave);
    bool ValidaCompensacion(const QString& clave);
    // Zeroes the retirement amounts the key excludes before it tests the others.
    bool ValidaJubilacion(const QString& clave);
    bool ValidaSeparacion(const QString& clave);
    // Saves the receipt on the form and runs its road; true when the receipt exists afterwards.
    bool GuardaNomina();
    // The stamping, printing and mail the road calls, over the program's waiting window, viewer
    // and mail offer.
    static payroll::ServiciosGeneracion ServiciosDeGeneracion(const shell::Servicios& servicios);

    // Repaints every detail grid from the capture state, and the totals.
    void PintaPartidas();
    void ActualizaTotales();
    // Rewrites the amount in words from the net total and the whole currency text.
    void ActualizaImporteLetra();

public Q_SLOTS:
    void Form_Load();
    void Form_Activate() {}
    void cmdSalir_Click();
    void cmbSucursal_Click();
    void CmdAgregarPercepcion_Click();
    void CmdModificarPercepcion_Click();
    void CmdBorrarPercepcion_Click();
    void CmdAgregarDeduccion_Click();
    void CmdModificarDeduccion_Click();
    void CmdBorrarDeduccion_Click();
    void CmdAgregarIncapacidad_Click();
    void CmdBorrarIncapacidad_Click();
    void CmdAgregarHorasExtra_Click();
    void CmdBorrarHorasExtra_Click();
    void OpContado_Click();
    void OpParcial_Click();
    void CmdAgregarOtrosPagos_Click();
    void CmdModificarOtrosPagos_Click();
    void CmdQuitarOtrosPagos_Click();
    void CmdAgregarSubsidio_Click();
    void CmdBorrarSubsidio_Click();
    void CmbAgregarCSF_Click();
    void CmbQuitarCSF_Click();
    void cmbTipoMoneda_Click();
    void ChkRelacionados_Click();
    void cmdBuscaRelacionado_Click();
    void cmdAgregaRelacionado_Click();
    void cmdModificaRelacionado_Click();
    void cmdEliminaRelacionado_Click();
    void CmdBorrarDatos_Click() { BorraDatosNomina(); }
    void CmdCargarDatosNomina_Click();
    void cmdGenerar_Click();
    void cmdPreview_Click();

    // As tall as the whole form, so that the main window gives it all the height it has.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    shell::Servicios servicios_;
    int alturaCompleta_ = 0;
    void construye();
    QWidget* construyeEncabezado();
    QWidget* construyeLaborables();
    QWidget* construyePersonales();
    QWidget* construyeRelacionados();
    QGroupBox* construyePercepciones();
    QGroupBox* construyeDeducciones();
    QGroupBox* construyeOtrosPagos();
    QTabWidget* construyeSSTab2();
    QWidget* construyePie();
    void conecta();
    void aplicaFiltros();
    // A grid with its headers and widths (twips) and one empty data row.
    QTableWidget* creaGrid(const QString& nombre, const QStringList& encabezados,
                           const QList<int>& anchos);
    static void encabezaGrid(QTableWidget* grid, const QStringList& encabezados,
                             const QList<int>& anchos);
    static void llenaGrid(QTableWidget* grid, const std::vector<QStringList>& filas);
    catalogs::forms::NumberBox* numero(const QString& nombre, int decimales);
    payroll::forms::CajaImporte* importe(const QString& nombre, const QString& patron);
    // Shows the branch's regime and postal code.
    void muestraSucursal();
    // The row the operator selected in a grid (0-based); -1 when none.
    static int seleccion(const QTableWidget* grid);
    // The removal rule's message when the section's last line goes (or there is none).
    static void avisaVacio(int antes, const QString& mensaje, const QString& titulo);
    // Paints a refused box pale yellow, warns and focuses it.
    void rechaza(QWidget* caja, const QString& mensaje);
    void aplicaEfecto(const payroll::EfectoPercepcion& e);
    void LimpiaIndemnizacion();
    void LimpiaJubilacion();
    void muestraFrameJubilacion(bool contado, bool mostrar);
    void pintaRelacionados();
    // Takes the selected related UUID out of the list; into txtUUID when `recupera`.
    void quitaRelacionado(bool recupera);
    void conectaTrabajador();
    void llenaTrabajador(QComboBox* combo, const QString& columna);
    void cambioTrabajador(QComboBox* combo);
    void dejaTrabajador(QComboBox* combo);
    // Every list's entry shown from its start (its key) rather than its end.
    void muestraInicioListas();
    // Sets a combo's text; the same text runs nothing.
    void ponTexto(QComboBox* combo, const QString& texto);
    void ponTexto(const QString& caja, const QString& texto);
    void ponNumero(const QString& caja, const std::optional<platform::Decimal>& valor);

    // The chain of checks of "Generar Documento" (and, with `vista`, of "Vista Previa") by step.
    bool pasoCadena(int paso, bool vista);
    bool revisaCaptura(bool vista);
    bool configuraRfc(QWidget* caja, const QString& rfc, const QString& mensaje,
                      const QString& titulo);
    void rechazaPaso(QWidget* caja, const QString& mensaje, const QString& titulo);
    QWidget* control(const QString& nombre) const;
    static void ponTextoControl(QWidget* w, const QString& texto);
    void limpiaControl(const QString& nombre);
    payroll::EncabezadoCaptura encabezado() const;
    // Empties the form for the next receipt once the last one exists.
    void LimpiaCapturaGenerada();

    bool BorrandoTexto = false;
    QLineEdit* txtSerieRelacionado;
    QLineEdit* txtFolioRelacionado;
    QLineEdit* txtUUID;

    // Header band.
    QComboBox* cmbSucursal;
    QComboBox* txtSerie;
    QComboBox* cmbDocumento;
    QComboBox* CmbUCfdi;
    QComboBox* txtMetodoPago;
    QLineEdit* txtRegimen;
    QLineEdit* txtLugarExpedicion;
    QComboBox* cmbTipoMoneda;
    catalogs::forms::NumberBox* tdbTipoCambio;
    QLineEdit* txtNumCtaPag;
    QRadioButton* optNacional;
    QRadioButton* optExtranjero;
    // Labour data.
    QTabWidget* SSTab1;
    QComboBox* txtRFC;
    QComboBox* txtNombreCliente;
    QCheckBox* ChkRelacionados;
    QComboBox* CmbTipoRegimen;
    QComboBox* CmbTipoContrato;
    QComboBox* CmbTipoJornada;
    QComboBox* CmbPeriodicidadPago;
    QComboBox* CmbTNomi;
    QComboBox* CmbEntFed;
    QComboBox* TxtBanco;
    QComboBox* TxtRiesgoPuesto;
    catalogs::forms::CheckableDateEdit* DTPFechaInicioRelLaboral;
    QWidget* DTPFechaInicialPago;
    QWidget* DTPFechaFinalPago;
    QWidget* DTPFechaPago;
    QTableWidget* MSFGrelacionados;
    // Detail grids.
    QTableWidget* MSFlexGridPercepciones;
    QTableWidget* MSFlexGridDeducciones;
    QTableWidget* MSFlexGridOtrosPagos;
    QTableWidget* MSFlexGridIncapacidad;
    QTableWidget* MSFlexGridHorasExtra;
    QTableWidget* MSFlexGridSubCausado;
    QTableWidget* MSFlexGridCSF;
    // Totals.
    payroll::forms::CajaImporte* TDBTotalGravadoPercepciones;
    payroll::forms::CajaImporte* TDBTotalExentoPercepciones;
    payroll::forms::CajaImporte* TDBNTotalPercepciones;
    payroll::forms::CajaImporte* TDBTotalGravadoDeducciones;
    payroll::forms::CajaImporte* TDBTotalExentoDeducciones;
    payroll::forms::CajaImporte* TDBNTotalDeducciones;
    payroll::forms::CajaImporte* TDBNImporteISR;
    payroll::forms::CajaImporte* TDBTOPagos;
    payroll::forms::CajaImporte* tdbTotal;
    QLineEdit* txtconceptoisr;
    QLineEdit* txtMotDesctoDeducciones;
    QLineEdit* txtImporteLetra;
    // Incapacity and overtime inputs.
    QComboBox* CmbTipoIncapacidad;
    catalogs::forms::NumberBox* TDBDiasIncapacidad;
    catalogs::forms::NumberBox* TDBDescuentoIncapacidad;
    QComboBox* CmbTipoHorasExtra;
    catalogs::forms::NumberBox* TDBDiasExtras;
    catalogs::forms::NumberBox* TDBHorasExtra;
    catalogs::forms::NumberBox* TDBImportePagadoHorasExtras;
    // Retirement and severance.
    QRadioButton* OpContado;
    QRadioButton* OpParcial;
    QGroupBox* Frame13;
    QGroupBox* Frame14;
    QList<catalogs::forms::NumberBox*> cajasJubilacion;
    QList<catalogs::forms::NumberBox*> cajasIndemnizacion;
    QTabWidget* SSTab2;
};
