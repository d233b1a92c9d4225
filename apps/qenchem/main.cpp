// qenchem: the command-line front door of the QEN chemistry library.
#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "apps/qenchem/commands.h"
#include "host/QEN_textfile.h"

int main(int argc, char** argv) {
  using namespace qenchem;
#if defined(__GLIBC__)
  // Records are read on one thread and searched or described on another, each with many small allocations
  // freed on the other thread. By default glibc hands freed heap back to the kernel as soon as a little is
  // free and takes it again for the next record (a page fault and a TLB flush each time); keeping up to
  // 64 MiB of freed heap, and serving blocks up to 32 MiB from the heap, keeps that memory for reuse.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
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
