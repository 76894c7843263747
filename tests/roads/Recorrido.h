// A road of the program run on a folder set up as the README's administrator block leaves it, in
// a process of its own with the preload that writes down each call that may follow a link there
// or wait on what is there (RecorridoCompartidoTest.cpp starts it). In its second pass a dangling
// link stands at each name the first pass opened there that the road's ground does not hold. In
// the watcher's pass another user of the group replaces each new entry of the folders by a link
// to a file of the writer's own while the road runs.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace test {
class VigiaEnlaces;
}

namespace recorrido {

// This process runs a road for the test that watches it.
bool activo();
// A pass after the first: links stand in the folders, or are put there while the road runs.
bool segundaPasada();
// While it lives, what the road opens in the folders is written down. It first gives them to the
// office's group as the README's block does (the folders 2770, the files 660, a link left
// alone) and in the second pass plants the links.
// In the watcher's pass it starts the watcher on them, leaving alone the names in `finales` (the
// road's own outcome, looked at by the road), and stops it at its end, writing down what it
// replaced for the test; the content of the writer's own file the links led to is then in no
// file of the folders.
class Vigilancia {
public:
    // `vigiladas`: where the watcher works, when not the whole of `carpetas`.
    explicit Vigilancia(const QStringList& carpetas, const QStringList& finales = {},
                        const QStringList& vigiladas = {});
    ~Vigilancia();
    Vigilancia(const Vigilancia&) = delete;
    Vigilancia& operator=(const Vigilancia&) = delete;

private:
    std::unique_ptr<test::VigiaEnlaces> vigia_;
    QStringList vigiladas_;
};

// What stands at a road's outcome `ruta` in any pass: a regular file, or nothing where the road
// refused in words; never a link.
void sinEnlaceEn(const QString& ruta);

// Runs a check of the test itself (a look at what the road left) unwatched.
void sinVigilar(const std::function<void()>& revisa);

}  // namespace recorrido

// A road runs only inside the test that watches it.
#define SOLO_EN_RECORRIDO()                                                         \
    if (!recorrido::activo())                                                       \
    GTEST_SKIP() << "un camino del recorrido: lo corre RecorridoCompartido con la " \
                    "carga que vigila sus aperturas"

// What a road expects of its outcome, in the first pass only: in the second, the links make the
// road refuse in words, which is what it should do.
#define EN_LA_PRIMERA(expectativa)    \
    if (recorrido::segundaPasada()) { \
    } else                            \
        expectativa
