# Every dependency comes from a Debian package; a missing one stops the
# configure step naming the package to install (scripts/install-deps.sh).
find_package(PkgConfig QUIET)

macro(hsa_require found debian_package what)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found: install the Debian package '${debian_package}' (scripts/install-deps.sh installs everything).")
  endif()
endmacro()

hsa_require(PkgConfig_FOUND pkg-config "pkg-config")

find_package(ZLIB QUIET)
hsa_require(ZLIB_FOUND zlib1g-dev "zlib")

pkg_check_modules(MINIZIP QUIET IMPORTED_TARGET minizip)
hsa_require(MINIZIP_FOUND libminizip-dev "minizip")

find_package(pugixml QUIET)
hsa_require(pugixml_FOUND libpugixml-dev "pugixml")

find_package(nlohmann_json 3 QUIET)
hsa_require(nlohmann_json_FOUND nlohmann-json3-dev "nlohmann-json")

pkg_check_modules(UUID QUIET IMPORTED_TARGET uuid)
hsa_require(UUID_FOUND uuid-dev "libuuid")

pkg_check_modules(POLYCLIPPING QUIET IMPORTED_TARGET polyclipping)
hsa_require(POLYCLIPPING_FOUND libpolyclipping-dev "polyclipping")

find_package(OpenCASCADE QUIET)
hsa_require(OpenCASCADE_FOUND "libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-visualization-dev" "OpenCASCADE")

if(HSA_BUILD_TESTS)
  find_package(GTest QUIET)
  hsa_require(GTest_FOUND "libgtest-dev libgmock-dev" "GoogleTest")
endif()
if(HSA_BUILD_BENCH)
  find_package(benchmark QUIET)
  hsa_require(benchmark_FOUND libbenchmark-dev "Google Benchmark")
endif()
