// The stored-documents browser's search, reached by the windows that change a stored document
// without a link to the browser: the open browser registers it, and nothing happens while it is
// closed.
#pragma once

#include <functional>

namespace documents {

// Registers (or, with an empty function, removes) the open browser's search.
void registraRefrescaDocumentos(std::function<void()> busca);
// Runs the open browser's search with its filters as they stand; false when no browser is open.
bool RefrescaDocumentos();

}  // namespace documents
