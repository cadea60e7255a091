psa(0.2 s)/pga = wna_0p20.tbl wna__pga.tbl sa02_pga.tbl
psa(1.0 s)/pga = wna_1p00.tbl wna__pga.tbl sa10_pga.tbl
stop

Each line above names three tables after its "=": numerator, denominator and the
output table (12 characters each at most). The text before "=" is not read. The
tables come from the peakgrid example (psa and pga, both in g), so the output tables
hold the spectral amplification psa/pga at 0.2 s and 1.0 s. The line "stop" ends the
list: nothing after it is read.
