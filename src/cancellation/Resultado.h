// What cancellation's logic tells the operator travels back in its results, never shown from
// here: the windows show the boxes, in the order they were added.
#pragma once

#include <QString>
#include <vector>

namespace cancellation {

enum class Tono { Ninguno, Informacion, Aviso, Error };

// One message box: its text, its title (empty for the application's) and its icon.
struct Caja {
    QString texto;
    QString titulo;
    Tono tono = Tono::Ninguno;
};
using Cajas = std::vector<Caja>;

inline void AgregaCaja(Cajas& cajas, const QString& texto, Tono tono = Tono::Ninguno, const QString& titulo = {}) {
    cajas.push_back({texto, titulo, tono});
}

// One service of the receiver's side (related documents, pending requests, acceptance or
// rejection): how it ended, the code and message its PAC answered, the HTTP status of the last
// exchange, and the boxes to show.
struct [[nodiscard]] ResultadoServicio {
    enum class Estado {
        NoEnviado,     // refused before anything went out (the reason in the boxes)
        SinRespuesta,  // no answer came
        Respondido,    // answered, but not with the outcome asked for
        Hecho,         // answered with the outcome asked for
    };
    Estado estado = Estado::NoEnviado;
    QString codigo;
    QString mensaje;
    int estatusHttp = 0;  // 0 when nothing went out
    Cajas cajas;
    bool ok() const { return estado == Estado::Hecho; }
    void caja(const QString& texto, Tono tono = Tono::Ninguno, const QString& titulo = {}) {
        AgregaCaja(cajas, texto, tono, titulo);
    }
};

}  // namespace cancellation
