!Line 2 below: title
Golden case: one case written over two lines
!Line 4 below: parameter file
rock.params
!Line 6 below: summary file
scan.sum
!Line 8 below: column file
scan.col
!Line 10 below: stem, columns 2 to 5
 ab
!damp, perosc, amag, r
 0.05 -1.0 6.5 20.0
 0.05  0.2
   6.5 20.0
 0.05  0.0 5.0 40.0
