// Fills the browser's cancellation hooks at start-up (the SAT status query and the request form)
// and registers the cancellation windows that are opened by name.
#pragma once

namespace cancellation::forms {

void RegistraCancelacion();

}  // namespace cancellation::forms
