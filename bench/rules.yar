// Both the host and yara get these rules in the benchmark.
rule Oxel_Test_Marker {
    strings:
        $marker = "OXEL-HARMLESS\x2dTEST-MARKER"
    condition:
        $marker
}
