// Window and column sizes given in twips (1/1440 inch) turned into screen pixels.
#pragma once

namespace catalogs::forms {

// 15 twips make one pixel on a 96 dots-per-inch screen.
constexpr int twips(int t) { return t / 15; }

}  // namespace catalogs::forms
