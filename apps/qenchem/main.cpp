// qenchem: the command-line front door of the QEN chemistry library.
#include <iostream>

#include "apps/qenchem/commands.h"
#include "host/QEN_textfile.h"

int main(int argc, char** argv) {
  using namespace qenchem;
  CLI::App app{"qenchem - element data, CAS numbers, structure files, formulas and substructure search"};
  app.require_subcommand(1);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "qenchem: " + printable(e.what(), 300) + " (see --help)\n";
  });

  Runner run;
  setup_element(app, run);
  setup_cas(app, run);
  setup_edx(app, run);
  setup_compress(app, run);
  setup_decompress(app, run);
  setup_formula(app, run);
  setup_find_formula(app, run);
  setup_info(app, run);
  setup_convert(app, run);
  setup_search(app, run);
  setup_draw(app, run);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, std::cout, std::cerr) == 0 ? 0 : 2;
  }
  // Error lines are one line each, however the text that caused them was made.
  try {
    const int code = run ? run() : 2;
    finish_stdout();
    return code;
  } catch (const UsageError& e) {
    std::cerr << "qenchem: " << printable(e.what(), 300) << " (see --help)\n";
    return 2;
  } catch (const InputError& e) {
    std::cerr << "qenchem: " << printable(e.what(), 300) << '\n';
  } catch (const qen::EInOutError& e) {
    std::cerr << "qenchem: " << printable(e.what(), 300) << '\n';
  }
  return 1;
}
