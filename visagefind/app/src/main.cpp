// VisageFind: open a picture, see its frontal faces circled.
#include "visagefind/visagefind_app.hpp"

int main(int argc, char** argv) { return theApp.Run(argc, argv); }
