# Fast paths built for one instruction set each and chosen at run time (see
# ImageKit/include/ImageKit/Simd.h): a library's src/*Avx2.cpp files are
# compiled for AVX2, its src/*Avx512.cpp files for AVX-512 F, BW, DQ and VL;
# everything else targets baseline x86-64.  Their vector types pass by value
# only between inline functions of one file, so GCC's notes on the wider
# types' calling convention (-Wpsabi) do not apply.
function(quindo_instruction_set_sources directory)
  file(GLOB baseline CONFIGURE_DEPENDS ${directory}/src/*Baseline.cpp)
  file(GLOB avx2 CONFIGURE_DEPENDS ${directory}/src/*Avx2.cpp)
  file(GLOB avx512 CONFIGURE_DEPENDS ${directory}/src/*Avx512.cpp)
  set_source_files_properties(${baseline} DIRECTORY ${directory}
    PROPERTIES COMPILE_OPTIONS "-Wno-psabi")
  set_source_files_properties(${avx2} DIRECTORY ${directory}
    PROPERTIES COMPILE_OPTIONS "-mavx2;-Wno-psabi")
  set_source_files_properties(${avx512} DIRECTORY ${directory}
    PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512dq;-mavx512vl;-Wno-psabi")
endfunction()
