// Registers the cancellation windows that are opened by name.
#pragma once

namespace cancellation::forms {

void RegistraCancelacion();

}  // namespace cancellation::forms
