!Line 2 below: title
Golden cases: pgv, pga, psa with a stem on the headings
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
 0.05  0.0 6.5 20.0
 0.05  0.2 6.5 20.0
 0.02  1.0 5.0 80.0
 0.05  0.0 4.0 5.0
 0.10  2.5 7.5 150.0
