#pragma once
// VisageFind's resources: the two dialogs, the string table, the icon group
// and the version block (Korean, code page 949; texts kept in UTF-8).

#include "dialogkit/resources.hpp"

namespace visagefind {

// Built on first use, after the toolkit started (the icons are drawn).
const dialogkit::ResourceModule& visageFindResources();

// The text of the profile key the application names.
inline constexpr const char* kProfileKey = "로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";

}  // namespace visagefind
