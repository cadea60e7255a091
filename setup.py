"""pip's build of the korva package: the Python files of python/korva and the compiled
engine korva._engine, built by CMake (the CMake project is the one list of sources)."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures a CMake build tree of its own, builds the extension's target and copies
    the module where setuptools packs it."""

    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        tree = Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("KORVA_BUILD_JOBS", str(min(4, os.cpu_count() or 1)))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release",
                        "-DKORVA_TESTS=OFF", f"-DPython3_EXECUTABLE={sys.executable}"],
                       check=True)
        subprocess.run(["cmake", "--build", str(tree), "--target", "korva_engine", "-j", jobs],
                       check=True)
        built = sorted((tree / "python" / "korva").glob("_engine*.so"))
        if not built:
            raise RuntimeError(f"the CMake build in {tree} made no korva._engine "
                               "(are python3-dev and pybind11-dev installed?)")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(korva VERSION ([0-9.]+)", text).group(1)


setup(
    version=version(),
    packages=["korva"],
    package_dir={"": "python"},
    ext_modules=[CMakeExtension("korva._engine")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-pip"}},
)
