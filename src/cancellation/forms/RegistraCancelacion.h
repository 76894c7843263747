// Fills the browser's cancellation hook at start-up (the request form)
// and registers the cancellation windows that are opened by name.
#pragma once

namespace cancellation::forms {

void RegistraCancelacion();

}  // namespace cancellation::forms
