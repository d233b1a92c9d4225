"""Builds the compiled module qen._qen for the wheel through CMake; the rest of the package is in pyproject.toml.

QEN_BUILD_DIR names a CMake build tree to build in (an existing one is reused, so a wheel of a tree already
built takes seconds); without it the module is built in build/wheel, in Release mode, without tests and apps.
"""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
WORK = ROOT / "build" / "setuptools"  # setuptools' own files, kept out of the source folders


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(os.environ.get("QEN_BUILD_DIR") or ROOT / "build" / "wheel")
        if not (build / "CMakeCache.txt").exists():
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                            "-DQEN_BUILD_TESTS=OFF", "-DQEN_BUILD_APPS=OFF", "-DPython_EXECUTABLE=" + sys.executable],
                           check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "qen_python"], check=True)
        built = sorted((build / "python" / "qen").glob("_qen*.so"))
        if not built:
            raise RuntimeError("CMake built no module in %s" % (build / "python" / "qen"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built[0], target)


WORK.mkdir(parents=True, exist_ok=True)
setup(ext_modules=[Extension("qen._qen", sources=[])], cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": str(WORK)}, "egg_info": {"egg_base": str(WORK)}})
