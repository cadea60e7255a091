title follows
Golden case: one case written over two lines
parameter file
fast.params
summary file
two.sum
column file
two.col
column label (columns 2 to 5)
 ab
 damp  perosc  amag   r
 0.05   0.2    6.5   20.0
 0.05   0.0
        6.5   20.0
 0.05  -1.0    6.5   20.0
