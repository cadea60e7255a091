!Line 2 below: title
Golden case: a case that is no four numbers ends the run
!Line 4 below: parameter file
rock.params
!Line 6 below: summary file
scan.sum
!Line 8 below: column file
scan.col
!Line 10 below: stem, columns 2 to 5
 cd
!damp, perosc, amag, r
 0.05  0.0
   5.5 30.0
 0.05  x   6.0 20.0
 0.05  1.0 6.0 20.0
