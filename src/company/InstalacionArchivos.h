// Putting a series' chosen key and certificate files into the program folder all or nothing:
// each is first copied beside its target under a temporary name, the targets are replaced by
// renaming only once everything is ready, and the replaced files can be put back.
#pragma once

#include <QString>
#include <vector>

namespace company {

// A file name typed or chosen for the program folder: a plain name, no folder, no "..".
bool EsNombreBase(const QString& nombre);

class InstalacionArchivos {
public:
    // The copies take the owner's and group's read and write bits (never the others') and the
    // group of the database file `base` (the company's, whose users seal with them); owner-only
    // without one.
    explicit InstalacionArchivos(QString carpeta, QString base = {});
    // Whatever is not confirmed is undone: temporary copies removed, replaced files put back.
    ~InstalacionArchivos();
    InstalacionArchivos(const InstalacionArchivos&) = delete;
    InstalacionArchivos& operator=(const InstalacionArchivos&) = delete;

    // Copies `origen` beside the folder's file `nombre`, readable as the database is. A source
    // that already is that file stays, given the database's bits and group when this process
    // owns it. With `conservaAnterior` (a certificate, which the documents it sealed keep
    // needing) the replaced file is kept when the save is confirmed, named by its certificate
    // number ("<number>.cer").
    bool prepara(const QString& origen, const QString& nombre, QString* error = nullptr,
                 bool conservaAnterior = false);
    // Replaces the targets with the prepared copies, keeping the old files aside; on a failure
    // every target is as it was.
    bool coloca(QString* error = nullptr);
    // Puts back the files that coloca replaced (the caller's later step failed).
    void deshace();
    // Keeps the new files and drops the old ones, but for the certificates kept aside.
    void confirma();

private:
    struct Archivo {
        QString temporal;  // the prepared copy
        QString destino;
        QString anterior;  // the replaced file, kept aside; empty when there was none
        bool colocado = false;
        bool conservaAnterior = false;
    };
    QString carpeta_;
    QString base_;
    std::vector<Archivo> archivos_;
    bool confirmado_ = false;
};

}  // namespace company
