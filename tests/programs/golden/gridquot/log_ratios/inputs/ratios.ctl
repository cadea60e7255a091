psa/pga = num.tbl den.tbl ratio.tbl
num.tbl,den.tbl, a_long_output_name.tbl
stop
num.tbl shifted.tbl never.tbl
