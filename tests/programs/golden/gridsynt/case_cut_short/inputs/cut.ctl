title follows
Golden case: the file ends inside a case
parameter file
fast.params
summary file
cut.sum
column file
cut.col
column label (columns 2 to 5)
 ef
 damp  perosc  amag   r
 0.05   0.0    6.5   20.0
 0.05   0.2
        6.5
